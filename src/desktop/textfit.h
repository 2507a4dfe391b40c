#pragma once

// Fitting a control to its text, where a language or a font other than the design's makes the
// text wider or taller than the place the design gives it. A control keeps its design size as
// the least it gets.

class QFont;
class QLabel;
class QPushButton;
class QString;

// The width `button` needs to show its text with the style's margin on each side, and its
// picture, if it has one, beside it.
int ButtonWidthForText(const QPushButton& button);

// Widens `button` to ButtonWidthForText; its left edge stays.
void WidenToText(QPushButton* button);

// How many rows of pixels `text` in `font` reaches beyond a line `height` high when drawn
// centred in it, above or below, whichever is more: accents over capitals, or a fallback font's
// letters taller than the font's own; 0 when it stays within.
int InkOverflow(const QFont& font, const QString& text, int height);

// Sizes a one-line label, its text centred top to bottom, to hold its text: at least as wide and
// tall as the text needs, and taller still by InkOverflow on each side, keeping the text's middle
// where it was.
void FitLabelToText(QLabel* label);

// The same for a label that a layout places: the least height it gets.
void KeepLabelTextWhole(QLabel* label);
