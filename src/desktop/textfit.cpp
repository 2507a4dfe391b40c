#include "desktop/textfit.h"

#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>

namespace {

// Room between a button's picture and its text, as the style leaves it.
constexpr int PictureGap = 4;

}  // namespace

int ButtonWidthForText(const QPushButton& button)
{
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    const QRect contents =
        button.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &button);
    const int margin = button.style()->pixelMetric(QStyle::PM_ButtonMargin, &option, &button);
    const int picture = button.icon().isNull() ? 0 : button.iconSize().width() + PictureGap;
    return button.fontMetrics().horizontalAdvance(button.text()) + picture + 2 * margin +
           (button.width() - contents.width());
}

void WidenToText(QPushButton* button)
{
    button->resize(std::max(button->width(), ButtonWidthForText(*button)), button->height());
}

int InkOverflow(const QLabel& label)
{
    const QFontMetrics metrics = label.fontMetrics();
    const QRect ink = metrics.tightBoundingRect(label.text());
    const int above = -(metrics.ascent() + ink.top());
    const int below = metrics.ascent() + ink.bottom() + 1 - metrics.height();
    return std::max({0, above, below});
}

void FitLabelToText(QLabel* label)
{
    const QSize needed = label->sizeHint();
    const int extra = InkOverflow(*label);
    const int height = std::max(label->height(), needed.height());
    label->setGeometry(label->x(), label->y() - extra, std::max(label->width(), needed.width()),
                       height + 2 * extra);
}

void KeepLabelTextWhole(QLabel* label)
{
    label->setMinimumHeight(label->sizeHint().height() + 2 * InkOverflow(*label));
}
