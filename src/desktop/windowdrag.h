#pragma once

#include <QObject>

class QWidget;

// Moves a window while the user drags it by one of its surfaces: a press of the left or middle
// button starts the drag, every move shifts the window by the pointer's travel on the screen, and
// the release of any button ends it. Presses, moves and releases on the surfaces go nowhere else.
class WindowDrag final : public QObject {
public:
    explicit WindowDrag(QWidget* window);

    // Lets `surface` (the window or one of its controls) move the window.
    void Watch(QWidget* surface);
    bool dragging() const { return dragging_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* window_;
    bool dragging_ = false;
    // The pointer's screen position at the previous drag event.
    int dx_ = 0;
    int dy_ = 0;
};
