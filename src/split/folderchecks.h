#pragma once

#include <QString>

// The checks made before a split: the source must be an existing folder, the destination neither
// "[None]" nor blank. Returns the warning to show (parts joined by two carriage returns), or an
// empty text when the run may start.
QString SplitFolderWarning(const QString& source, const QString& destination);
