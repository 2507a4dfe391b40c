#pragma once

// The folder of each file of a date split: what the date format gives for the file's time, with
// both separators of the system the formats were written for nesting folders. Files of a run
// mostly share few such names, so each is made and checked once.

#include "split/dateformat.h"
#include "split/regional.h"

#include <QString>

#include <unordered_map>

class DateFolders {
public:
    DateFolders(const QString& format, const RegionalSettings& regional);

    // The folder, below the destination, for a time given as milliseconds from 1970-01-01 00:00
    // on the local clock. Throws where the name would lead out of the destination ("..").
    QString For(qint64 localMsecs);

private:
    const QString format_;
    const DateFolderFormatter formatter_;
    const qint64 unit_;
    // By the time in units of unit_; emptied when full, which bounds it for formats with seconds
    // or milliseconds, where few files share a name.
    std::unordered_map<qint64, QString> made_;
};
