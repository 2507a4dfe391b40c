#pragma once

// What one split is asked to do, as every front end, the engine and the journal know it.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

enum class SplitType { BySize, ByAmount, ByDate };
enum class PlacementMode { Copy, Move };
// Taken: the capture time in a picture's or film's own metadata, else its modification time.
enum class DateKind { Created, Modified, Accessed, Taken };

inline constexpr char kDefaultDateFormat[] = "yyyy-mm-dd";

// The limit a split of `type` takes where none is given: 1 GiB a folder, 100 files a folder; a
// split that takes no limit (TakesLimit), 0.
qint64 DefaultLimit(SplitType type);
// Whether a split of `type` fills its folders up to a limit (bytes or files); a date split does
// not.
bool TakesLimit(SplitType type);

struct SplitRequest {
    SplitType type = SplitType::BySize;
    QByteArray source;  // paths as the system names files
    QByteArray destination;
    qint64 limit = 0;  // bytes or files a folder; a date split reads none
    PlacementMode mode = PlacementMode::Copy;
    DateKind dateKind = DateKind::Modified;
    QString dateFormat = QString::fromLatin1(kDefaultDateFormat);
    // Keep each shot's files together (split/shots.h): by size and amount in one numbered
    // folder, by a file date in the folder of its main picture's date. A split by the date taken
    // always does.
    bool keepTogether = false;
    // Decide every placement as a real run would, but touch nothing; stop with the error that the
    // real run would meet first, as far as it can be foreseen without writing.
    bool dryRun = false;
};
