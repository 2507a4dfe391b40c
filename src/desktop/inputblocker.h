#pragma once

#include <QObject>

// Swallows the user's clicks and keys while it lives, so that nothing done during a long task
// starts it again or changes its input, neither during the task nor, queued, after it. Windows
// stay painted as long as the event loop runs.
class InputBlocker final : public QObject {
public:
    InputBlocker();
    ~InputBlocker() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
