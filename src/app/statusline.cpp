#include "app/statusline.h"

#include <QLocale>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

StatusLine::StatusLine(QWidget* parent) : QStatusBar(parent)
{
    connect(this, &QStatusBar::messageChanged, this, &StatusLine::UpdateToolTip);
}

QRect StatusLine::MessageRect() const
{
    // Where the status bar itself draws a message when it holds no widgets, mirrored for a line
    // written right to left.
    return QStyle::visualRect(QLocale().textDirection(), rect(),
                              QRect(6, 0, width() - 18, height()));
}

QString StatusLine::ShownText() const
{
    return fontMetrics().elidedText(currentMessage(), Qt::ElideRight, MessageRect().width());
}

void StatusLine::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_PanelStatusBar, &option, &painter, this);
    painter.setPen(palette().windowText().color());
    // The line is in the interface language, the default locale's.
    painter.setLayoutDirection(QLocale().textDirection());
    painter.drawText(MessageRect(), Qt::AlignLeading | Qt::AlignVCenter | Qt::TextSingleLine,
                     ShownText());
}

void StatusLine::resizeEvent(QResizeEvent* event)
{
    QStatusBar::resizeEvent(event);
    UpdateToolTip();
}

void StatusLine::UpdateToolTip()
{
    setToolTip(ShownText() != currentMessage() ? currentMessage() : QString());
}
