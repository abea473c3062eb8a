#pragma once

#include <cmath>

namespace zeltak {

// Window positions and sizes are kept in twips and converted at a fixed 15 twips per pixel,
// whatever the screen's real density.
inline constexpr int TwipsPerPixel = 15;

inline constexpr int pixelsToTwips(int pixels) {
    return pixels * TwipsPerPixel;
}

// Rounds to the nearest pixel, halves away from zero: -950 twips is -63 px, not -64.
inline int twipsToPixels(double twips) {
    return static_cast<int>(std::lround(twips / TwipsPerPixel));
}

} // namespace zeltak
