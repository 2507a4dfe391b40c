#include "app/panelfit.h"

#include "desktop/textfit.h"

#include <QPushButton>
#include <QWidget>

#include <algorithm>

namespace {

// The least room between a label and its field, and between two controls side by side: the
// design's own smallest ("Folder Size Limit:" before its field in Tahoma).
constexpr int Gap = 2;
// Room between the preset buttons, as designed.
constexpr int ButtonGap = 6;
// The room the design keeps at the client area's right edge and inside a group's frame.
constexpr int Margin = 8;

template <class Widget>
int RightOf(const QList<Widget*>& widgets)
{
    int right = 0;
    for (const QWidget* widget : widgets)
        right = std::max(right, widget->x() + widget->sizeHint().width());
    return right;
}

int RightOf(const QWidget* widget)
{
    return RightOf(QList<const QWidget*>{widget});
}

void MoveRight(QWidget* widget, int dx)
{
    widget->move(widget->x() + dx, widget->y());
}

// Places `widget` at least at its design place, and at least Gap after `before`'s right edge.
void PlaceAfter(QWidget* widget, int designX, int beforeRight, int gap)
{
    widget->move(std::max(designX, beforeRight + gap), widget->y());
}

}  // namespace

int FitPanelToFont(const PanelRows& rows)
{
    // The folder rows and the mode: the fields after the widest label.
    const int fieldShift = std::max(0, RightOf(rows.labels) + Gap - rows.fields.front()->x());
    for (QWidget* widget : rows.fields)
        MoveRight(widget, fieldShift);
    int rowsRight = 0;
    for (QPushButton* picker : rows.pickers) {
        MoveRight(picker, fieldShift);
        WidenToText(picker);
        rowsRight = std::max(rowsRight, picker->x() + picker->width());
    }
    PlaceAfter(rows.secondChoice, rows.secondChoice->x() + fieldShift, RightOf(rows.fields.back()),
               Gap);

    // "By Size" and "By Amount": the number fields after the wider label, then what follows.
    const int spinShift =
        std::max(0, RightOf(rows.limitLabels) + Gap - rows.limitFields.front()->x());
    for (QWidget* widget : rows.limitFields)
        MoveRight(widget, spinShift);
    MoveRight(rows.unit, spinShift);
    int right = rows.limitFields.front()->x() - ButtonGap;
    for (QPushButton* preset : rows.presets) {
        WidenToText(preset);
        PlaceAfter(preset, preset->x() + spinShift, right, ButtonGap);
        right = preset->x() + preset->width();
    }

    // "By Date": the date kinds side by side, the groups as wide as their contents.
    for (qsizetype i = 1; i < rows.dateKinds.size(); ++i)
        PlaceAfter(rows.dateKinds[i], rows.dateKinds[i]->x(), RightOf(rows.dateKinds[i - 1]), Gap);
    QWidget* const firstGroup = rows.dateGroups.front();
    const int groupWidth = std::max(firstGroup->width(), RightOf(rows.dateKinds.back()) + Margin);
    for (QWidget* group : rows.dateGroups)
        group->resize(groupWidth, group->height());

    // The client area grows by what the widest row needs.
    const int pageRight = std::max({RightOf(rows.unit), right, firstGroup->x() + groupWidth});
    const int pageGrowth = std::max(0, pageRight + Margin - rows.pages->width());
    const int growth = std::max({0, rowsRight + Margin - rows.client->width(), pageGrowth});
    for (QWidget* widget : rows.fullWidth)
        widget->resize(widget->width() + growth, widget->height());
    return growth;
}
