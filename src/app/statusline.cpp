#include "app/statusline.h"

#include <QPainter>
#include <QStyleOption>

StatusLine::StatusLine(QWidget* parent) : QStatusBar(parent)
{
    connect(this, &QStatusBar::messageChanged, this, &StatusLine::UpdateToolTip);
}

QRect StatusLine::MessageRect() const
{
    // Where the status bar itself draws a message when it holds no widgets.
    return QRect(6, 0, width() - 18, height());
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
