/*
 * Lets a line edit take a dropped folder. An event filter judges each drag entering or moving over
 * the field, and each drop, with DroppedFolder, which accepts one local URL naming an existing
 * folder or an entry inside one. An accepted drop replaces the field's text with that folder and
 * focuses the field.
 */
#include "app/folderdrop.h"

#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QUrl>

namespace {

class FolderDrop final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (DroppedFolder(*drag->mimeData()).isEmpty())
                drag->ignore();
            else
                drag->acceptProposedAction();
            // Consumed whether accepted or refused, so the line edit's own drop handling never
            // runs.
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            const QString folder = DroppedFolder(*drop->mimeData());
            if (folder.isEmpty()) {
                drop->ignore();
            } else {
                auto* field = static_cast<QLineEdit*>(watched);
                field->setText(folder);
                field->setFocus(Qt::OtherFocusReason);
                drop->acceptProposedAction();
            }
            return true;
        }
        default:
            return false;
        }
    }
};

}  // namespace

QString DroppedFolder(const QMimeData& data)
{
    const QList<QUrl> urls = data.urls();
    if (urls.size() != 1 || !urls.front().isLocalFile())
        return {};
    // Looked at as it is now: the place named must exist, as a folder or as something in one.
    const QFileInfo dropped(urls.front().toLocalFile());
    if (dropped.isDir())
        return QDir::cleanPath(dropped.absoluteFilePath());
    // A broken symbolic link fails exists() but still counts, and gives the folder that holds it.
    if (dropped.exists() || dropped.isSymLink())
        return dropped.absolutePath();
    return {};
}

void AcceptFolderDrops(QLineEdit* field)
{
    field->setAcceptDrops(true);
    // Parented to the field, the filter is freed along with it.
    field->installEventFilter(new FolderDrop(field));
}
