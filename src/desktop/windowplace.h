#pragma once

#include <QSize>

class QWidget;

// Moves `window` to the middle of the available area of its screen; one as large as
// RoomOnScreen allows keeps its frame on the screen.
void CentreOnScreen(QWidget* window);

// The largest size of `window` whose frame fits in the available area of its screen. The window
// system's frame is not known before the window shows: room is kept for a title bar and borders.
QSize RoomOnScreen(const QWidget* window);

// Where `window`, a window of fixed size, is larger than RoomOnScreen (a small screen, or a large
// scale), its controls go as they are into a scroll area that fills the
// window, and the window takes the size that fits: every control can still be reached, by the
// scroll bars or by Tab, which scrolls the focused control into view. A window that fits is left
// as it is.
void FitOnScreen(QWidget* window);

// Gives `window` the button face as its colour, as the windows of the design have.
void PaintInButtonFace(QWidget* window);
