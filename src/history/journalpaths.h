#pragma once

// The paths a run writes, and so the only ones a journal may hold: the source and the
// destination absolute, with no empty, "." or ".." level; a placement from SOURCE/NAME to
// DESTINATION/FOLDER/NAME with the same NAME and no ".." level; a folder with no empty, "." or
// ".." level that is the destination, in it, or a level above it (which a run makes where it is
// missing).

#include "history/journalrun.h"

#include <QByteArray>
#include <QByteArrayView>

namespace journalfile {

bool IsPlainAbsolute(const QByteArray& path);
// A plan's NAME and FOLDER, as a run writes them: a name of one level, not "." or ".."; a folder
// below the destination without ".." levels.
bool IsRunName(QByteArrayView name);
bool IsRunSubFolder(QByteArrayView folder);
bool IsRunPlacement(const RecordedRequest& run, const QByteArray& source, const QByteArray& target);
bool IsRunFolder(const RecordedRequest& run, const QByteArray& folder);
// `path` without the empty and "." levels, which the system passes over.
QByteArray WithoutEmptyLevels(const QByteArray& path);

}  // namespace journalfile
