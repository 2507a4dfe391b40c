#pragma once

// Windows placed by position, as their design places them, read left to right. Laid out right to
// left (the interface language's direction), their controls take the mirrored places: a label
// stays by its field, on its right, and the buttons of a row come in the mirrored order.

class QWidget;

// From now on keeps the controls in `container` at the places they have now while it is laid out
// left to right, and at the mirrored places (as far from its right edge as they are from its
// left) while it is laid out right to left, whenever its direction or its width changes. Called
// once the controls are placed.
void MirrorWhenRightToLeft(QWidget* container);
