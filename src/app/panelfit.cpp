#include "app/panelfit.h"

#include "app/appform.h"
#include "app/spinedit.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>

#include <algorithm>
#include <initializer_list>

namespace {

// The least room between a label and its field, and between two controls side by side: the
// design's own smallest ("Folder Size Limit:" before its field in Tahoma).
constexpr int Gap = 2;
// Room between the preset buttons, as designed.
constexpr int ButtonGap = 6;
// The room the design keeps at the client area's right edge and inside a group's frame.
constexpr int Margin = 8;

int RightOf(std::initializer_list<const QWidget*> widgets)
{
    int right = 0;
    for (const QWidget* widget : widgets)
        right = std::max(right, widget->x() + widget->sizeHint().width());
    return right;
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

int FitPanelToFont(TAppForm& f)
{
    // The folder rows and the mode: the fields after the widest label.
    const int fieldShift =
        std::max(0, RightOf({f.Label1, f.Label2, f.Label8, f.Label3}) + Gap - f.Edit1->x());
    for (QWidget* widget : {static_cast<QWidget*>(f.Edit1), static_cast<QWidget*>(f.Edit2),
                            static_cast<QWidget*>(f.Button3), static_cast<QWidget*>(f.Button4),
                            static_cast<QWidget*>(f.RadioButton6)})
        MoveRight(widget, fieldShift);
    WidenToText(f.Button3);
    WidenToText(f.Button4);
    PlaceAfter(f.RadioButton7, f.RadioButton7->x() + fieldShift, RightOf({f.RadioButton6}), Gap);

    // "By Size" and "By Amount": the number fields after the wider label, then what follows.
    const int spinShift = std::max(0, RightOf({f.Label4, f.Label6}) + Gap - f.SpinEdit1->x());
    for (QWidget* widget : {static_cast<QWidget*>(f.SpinEdit1), static_cast<QWidget*>(f.SpinEdit2),
                            static_cast<QWidget*>(f.Label5)})
        MoveRight(widget, spinShift);
    int right = f.SpinEdit1->x() - ButtonGap;
    for (QPushButton* preset : {f.Button7, f.Button8, f.Button9, f.Button10}) {
        WidenToText(preset);
        PlaceAfter(preset, preset->x() + spinShift, right, ButtonGap);
        right = preset->x() + preset->width();
    }

    // "By Date": the three date kinds side by side, the groups as wide as their contents.
    PlaceAfter(f.RadioButton2, f.RadioButton2->x(), RightOf({f.RadioButton1}), Gap);
    PlaceAfter(f.RadioButton3, f.RadioButton3->x(), RightOf({f.RadioButton2}), Gap);
    const int groupWidth = std::max(f.GroupBox1->width(), RightOf({f.RadioButton3}) + Margin);
    f.GroupBox1->resize(groupWidth, f.GroupBox1->height());
    f.GroupBox2->resize(groupWidth, f.GroupBox2->height());

    // The client area grows by what the widest row needs.
    const int pageRight = std::max({RightOf({f.Label5}), right, f.GroupBox1->x() + groupWidth});
    const int pageGrowth = std::max(0, pageRight + Margin - f.PageControl1->width());
    const int rowsRight =
        std::max(f.Button3->x() + f.Button3->width(), f.Button4->x() + f.Button4->width());
    const int growth = std::max({0, rowsRight + Margin - f.centralWidget()->width(), pageGrowth});
    for (QWidget* widget : {static_cast<QWidget*>(f.PageControl1), static_cast<QWidget*>(f.Button5),
                            static_cast<QWidget*>(f.StatusBar1)})
        widget->resize(widget->width() + growth, widget->height());
    return growth;
}
