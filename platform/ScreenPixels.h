#pragma once

#include "WindowSystem.h"

namespace zeltak {

// The window system speaks device pixels, Qt places windows in logical pixels; with a scale
// factor other than 1 (QT_SCALE_FACTOR, Xft.dpi, QT_SCREEN_SCALE_FACTORS) they differ. Qt keeps
// each screen's origin in device pixels and divides offsets from it by the screen's ratio, so a
// point converts by the screen it lies on: the one containing it, else the nearest.
//
// A rectangle from the window system in the same logical pixels as the toolkit's geometry,
// rounded to whole pixels. It converts as a whole by the screen holding its top-right pixel: a
// window across two monitors counts on the one where its title bar ends, where the strip docks.
ScreenRect toLogicalPixels(const ScreenRect& device);

} // namespace zeltak
