#pragma once

#include "core/wording.h"

#include <QByteArray>
#include <QString>

// The checks made before a split: the source must be an existing folder, the destination neither
// "[None]" nor blank. Returns the warning to show in `wording` (parts joined by two carriage
// returns, the folder shown as text), or an empty text when the run may start.
QString SplitFolderWarning(const QByteArray& source, const QByteArray& destination,
                           const Wording& wording = {});
