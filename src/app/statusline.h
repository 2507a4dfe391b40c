#pragma once

// The main window's status bar: a line too long for it ends in an ellipsis, and its tooltip then
// shows the whole line. The message itself stays whole. The line is written in the interface
// language's direction (the default locale's), from the right in Persian, Hebrew and Arabic,
// while the window around it keeps its English panel left to right.

#include <QStatusBar>

class StatusLine final : public QStatusBar {
public:
    explicit StatusLine(QWidget* parent);

    // The message as it is drawn.
    QString ShownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRect MessageRect() const;
    void UpdateToolTip();
};
