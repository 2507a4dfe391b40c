#pragma once

// Dropping onto a folder field: a folder from a file manager fills the field, a file fills it with
// its folder. Anything else, text, several items or a place that is not a local file, is refused,
// and the pointer shows so while it hovers.

#include <QObject>
#include <QString>

class QLineEdit;
class QMimeData;

// The folder that dropping `data` puts in a folder field, or empty when it is refused.
QString DroppedFolder(const QMimeData& data);

// Makes `field` take dropped folders as above, in place of its own handling of dropped text.
void AcceptFolderDrops(QLineEdit* field);
