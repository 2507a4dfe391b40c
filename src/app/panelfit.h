#pragma once

// Fits the split panel to the window's font. The panel's design places and sizes are laid out
// for Tahoma 8 point; with another font a text may be wider. Each control then keeps its design
// place and size as the least it gets: a field moves right just so far that the label before it
// ends a little short of it, a button widens to hold its text, and the controls to the right of
// a moved or widened one move along. With the design font nothing moves.

#include "desktop/textfit.h"

class TAppForm;

// Lays the panel out for the font; returns how much wider than designed the client area must be.
int FitPanelToFont(TAppForm& form);
