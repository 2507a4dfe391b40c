#pragma once

// Fitting a control to its text, where a language or a font other than the design's makes the
// text wider or taller than the place the design gives it. A control keeps its design size as
// the least it gets.

class QLabel;
class QPushButton;

// The width `button` needs to show its text with the style's margin on each side, and its
// picture, if it has one, beside it.
int ButtonWidthForText(const QPushButton& button);

// Widens `button` to ButtonWidthForText; its left edge stays.
void WidenToText(QPushButton* button);

// How far the letters of a one-line label reach above or below the font's line (accents over
// capitals, or a script of a fallback font taller than the label's own), in pixels; 0 when they
// stay within it.
int InkOverflow(const QLabel& label);

// Sizes a one-line label to hold its text: at least as wide and tall as the text needs, and taller
// still by InkOverflow on each side, keeping the text's middle where it was.
void FitLabelToText(QLabel* label);

// The same for a label that a layout places: the least height it gets.
void KeepLabelTextWhole(QLabel* label);
