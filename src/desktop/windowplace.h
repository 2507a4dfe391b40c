#pragma once

class QWidget;

// Moves `window` to the middle of the available area of its screen.
void CentreOnScreen(QWidget* window);

// Gives `window` the button face as its colour, as the windows of the design have.
void PaintInButtonFace(QWidget* window);
