#pragma once

// Fits the split panel to the window's font. The panel's design places and sizes are laid out
// for Tahoma 8 point; with another font a text may be wider. Each control then keeps its design
// place and size as the least it gets: a field moves right just so far that the label before it
// ends a little short of it, a button widens to hold its text, and the controls to the right of
// a moved or widened one move along. With the design font nothing moves.

#include <QList>

class QPushButton;
class QWidget;

// The split panel's controls as the fitter sees them, row by row.
struct PanelRows {
    // The labels at the left of the folder rows, the mode and the split type.
    QList<QWidget*> labels;
    // What follows those labels: the folder fields, then the mode's first choice.
    QList<QWidget*> fields;
    // The folder rows' Select... buttons, at the rows' right ends.
    QList<QPushButton*> pickers;
    // The mode's second choice, after the first.
    QWidget* secondChoice = nullptr;
    // The number pages' labels, their number fields, and the unit after the first field.
    QList<QWidget*> limitLabels;
    QList<QWidget*> limitFields;
    QWidget* unit = nullptr;
    // The size presets, left to right, below the first number field.
    QList<QPushButton*> presets;
    // The date kinds, left to right in the first of the date groups, which share one width.
    QList<QWidget*> dateKinds;
    QList<QWidget*> dateGroups;
    // The pages, and every control as wide as the client area, the pages among them.
    QWidget* pages = nullptr;
    QList<QWidget*> fullWidth;
    QWidget* client = nullptr;
};

// Lays the panel out for the font; returns how much wider than designed the client area must be.
int FitPanelToFont(const PanelRows& rows);
