#pragma once

#include <QObject>

class QWidget;

// Swallows the user's clicks and keys aimed at `window` and its controls while it lives, so that
// nothing done there during a long task starts the task again or changes its input, neither
// during the task nor, queued, after it. Other windows, such as a message box that shows
// meanwhile, take input as ever. The window stays painted as long as the event loop runs.
class InputBlocker final : public QObject {
public:
    explicit InputBlocker(QWidget* window);
    ~InputBlocker() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* const window_;
};
