#pragma once

#include <QObject>

class QWidget;

// Swallows the user's clicks, keys and drops aimed at `window` and its controls while it lives, so
// that nothing done there during a long task starts the task again or changes its input, neither
// during the task nor, queued, after it; a drag over the window is refused as it hovers. Other
// windows, such as a message box that shows meanwhile, take input as ever. The window stays painted
// as long as the event loop runs. `open`, where given, is a control of the window that still takes
// clicks and keys (the menu bar, whose items the window itself enables or disables while the task
// lasts); the window's shortcuts work as ever.
class InputBlocker final : public QObject {
public:
    explicit InputBlocker(QWidget* window, QWidget* open = nullptr);
    ~InputBlocker() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // True when `event`, aimed at `watched` of the window, goes to the open control.
    bool ForOpen(QObject* watched, QEvent* event) const;

    QWidget* const window_;
    QWidget* const open_;
};
