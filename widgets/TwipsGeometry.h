#pragma once

class QWidget;

namespace zeltak {

// Places a child control by its designed position and size in twips.
void setTwipsGeometry(QWidget* widget, int left, int top, int width, int height);

// The outer window (with the window manager's frame) in twips. Right after setFrameStyle()
// this already counts the new frame, though the window manager puts it on screen a little later.
int windowLeft(const QWidget* window);
int windowTop(const QWidget* window);
int windowWidth(const QWidget* window);
int windowHeight(const QWidget* window);
// Moves the outer window so that its left or top edge lies at the given twips.
void setWindowLeft(QWidget* window, int twips);
void setWindowTop(QWidget* window, int twips);
void setWindowPosition(QWidget* window, double leftTwips, double topTwips);

} // namespace zeltak
