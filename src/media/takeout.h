#pragma once

// The data a cloud takeout keeps beside each picture and film, in a JSON file of its own named
// after it: when the picture was taken (photoTakenTime, in UTC seconds) and the name it had
// (title). The JSON is outside input: read up to a size, parsed strictly.

#include "media/capturedate.h"
#include "platform/files.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QSet>

#include <optional>
#include <vector>

namespace media {

struct TakeoutEntry {
    QByteArray title;                  // UTF-8; empty where it has none
    std::optional<CaptureTime> taken;  // a UTC instant
};

// The entry in `json`; none where it is no JSON object.
std::optional<TakeoutEntry> ParseTakeout(QByteArrayView json);

// The Takeout data of the files of one folder, found by name in the folder's listing (no look-up
// of the disk for a file without it). Safe to call from several threads at once.
class TakeoutFiles {
public:
    // `prefix`: the folder with its separator; `names`: its listing.
    TakeoutFiles(const QByteArray& prefix, const std::vector<QByteArray>& names);

    // When the file `name` was taken as its Takeout data says: from "NAME.EXT.json" or
    // "NAME.EXT.supplemental-metadata.json", from "NAME.EXT(1).json" for "NAME(1).EXT", or else
    // from a JSON file whose name is one of those cut short (as a takeout does to long names)
    // and whose title is `name`. None without it. A JSON file that cannot be read throws Error,
    // as the picture would.
    std::optional<CaptureTime> TakenOf(const QByteArray& name) const;

private:
    // The entry of the JSON file `json` where it is in the listing.
    std::optional<TakeoutEntry> Read(const QByteArray& json) const;

    QByteArray prefix_;
    QSet<QByteArray> json_;  // the listing's names that end in ".json"
};

}  // namespace media
