#pragma once

// A label that acts as a link: it takes the press itself (so no drag of its window starts from
// it) and reports a click released over it.

#include <QLabel>
#include <QString>

#include <functional>

class LinkLabel final : public QLabel {
public:
    LinkLabel(const QString& text, QWidget* parent, std::function<void()> onClick);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void()> onClick_;
};
