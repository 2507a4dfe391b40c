#pragma once

// Answers to the modal windows that a test's action opens: found on the platform's own list of
// modal windows, acted on while the window's loop runs.

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <map>

// Runs `act` on the first modal window of type Window to show while this lives, checking every
// 10 ms. Living no longer than its test, it never meets another test's windows.
template <class Window>
class WhenModal {
public:
    explicit WhenModal(std::function<void(Window*)> act) : act_(std::move(act))
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (auto* window = qobject_cast<Window*>(QApplication::activeModalWidget())) {
                timer_.stop();
                act_(window);
            }
        });
        timer_.start(10);
    }

private:
    std::function<void(Window*)> act_;
    QTimer timer_;
};

// Answers the message box that shows while this lives, noting what it showed.
struct BoxAnswer {
    explicit BoxAnswer(QMessageBox::StandardButton answer)
        : when([this, answer](QMessageBox* box) {
              seen = true;
              caption = box->windowTitle();
              text = box->text();
              icon = box->icon();
              for (QAbstractButton* button : box->buttons())
                  buttons[box->standardButton(button)] = button->text();
              defaultButton = box->standardButton(box->defaultButton());
              box->button(answer)->click();
          })
    {
    }

    bool seen = false;
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    std::map<QMessageBox::StandardButton, QString> buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    WhenModal<QMessageBox> when;
};
