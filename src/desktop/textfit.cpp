#include "desktop/textfit.h"

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>

namespace {

// Room between a button's picture and its text, as the style leaves it.
constexpr int PictureGap = 4;
// The least cover of a pixel of text that shows; fainter edges of smoothing do not count.
constexpr int VisibleAlpha = 32;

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

int InkOverflow(const QFont& font, const QString& text, int height)
{
    // Drawn as a label draws it, with room all round, and looked at: the font's metrics tell its
    // line, not where a fallback font's letters or a capital's accent reach.
    const QFontMetrics metrics(font);
    const int room = std::max(metrics.height(), height);
    // Twice the advance: letters of a fallback font may reach beyond what the metrics tell.
    QImage image(2 * metrics.horizontalAdvance(text) + 2 * room, height + 2 * room,
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QRect(room, room, image.width() - 2 * room, height),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    }
    int top = -1;
    int bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        if (std::any_of(row, row + image.width(),
                        [](QRgb pixel) { return qAlpha(pixel) > VisibleAlpha; })) {
            top = top < 0 ? y : top;
            bottom = y;
        }
    }
    if (top < 0)
        return 0;
    return std::max({0, room - top, bottom - (room + height - 1)});
}

void FitLabelToText(QLabel* label)
{
    const QSize needed = label->sizeHint();
    label->resize(std::max(label->width(), needed.width()),
                  std::max(label->height(), needed.height()));
    const int extra = InkOverflow(label->font(), label->text(), label->contentsRect().height());
    label->setGeometry(label->x(), label->y() - extra, label->width(), label->height() + 2 * extra);
}

void KeepLabelTextWhole(QLabel* label)
{
    const int height = label->sizeHint().height();
    const QMargins margins = label->contentsMargins();
    label->setMinimumHeight(height + 2 * InkOverflow(label->font(), label->text(),
                                                     height - margins.top() - margins.bottom()));
}
