#include "desktop/mirror.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <utility>
#include <vector>

namespace {

class Mirror final : public QObject {
public:
    explicit Mirror(QWidget* container) : QObject(container), container_(container)
    {
        for (QWidget* child : container->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (!child->isWindow())
                left_.emplace_back(child, child->x());
        }
        container->installEventFilter(this);
        Place();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == container_ &&
            (event->type() == QEvent::LayoutDirectionChange || event->type() == QEvent::Resize))
            Place();
        return false;
    }

private:
    void Place()
    {
        const bool rightToLeft = container_->layoutDirection() == Qt::RightToLeft;
        for (const auto& [child, left] : left_) {
            // Measured in the control's own parent: a window that does not fit the screen moves
            // its controls, at their design places, into a scrolled page of the design's size.
            if (child != nullptr)
                child->move(
                    rightToLeft ? child->parentWidget()->width() - left - child->width() : left,
                    child->y());
        }
    }

    QWidget* const container_;
    // Each control's place from the left edge, as designed.
    std::vector<std::pair<QPointer<QWidget>, int>> left_;
};

}  // namespace

void MirrorWhenRightToLeft(QWidget* container)
{
    new Mirror(container);
}
