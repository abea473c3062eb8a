#pragma once

#include <QString>

#include <optional>

namespace zeltak {

// How many X11 pixels make one of a compositor's logical pixels, read off one of our own
// windows: its client area as the compositor reports it (logical pixels, possibly fractional)
// against the same window's size on the X server. Under XWayland this is 1 where the compositor
// scales X11 windows itself and the output's scale where X11 apps scale themselves (Plasma's
// default, XWayland's root then that many times the logical desktop). Observed rather than read
// from the compositor's configuration, which may have changed since XWayland started.
//
// title picks the window among our visible top-levels. nullopt when none has that title (it
// changed meanwhile), when width and height disagree about the factor (a resize in flight), or
// without an X11 connection.
std::optional<double> x11PixelsPerLogical(const QString& title, double logicalWidth,
                                          double logicalHeight);

} // namespace zeltak
