#pragma once

class QAbstractButton;
class QMenu;

// Opens `menu` with its top-left corner at the bottom-left corner of `button` and returns once the
// menu has closed. A call for the same button and menu less than 100 ms after that menu closed
// opens nothing: it comes from the click on the button that closed the menu, and the next click
// opens it again.
void ShowMenuBelow(QAbstractButton* button, QMenu* menu);
