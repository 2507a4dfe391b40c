#pragma once

// The date a picture or film was taken, from the first source that holds one: the file's own
// metadata, then its Takeout data, then its name. The modification time, which stands in where
// none does, is the caller's.

#include "media/capturedate.h"
#include "media/takeout.h"
#include "platform/files.h"

#include <QByteArray>

#include <mutex>
#include <optional>
#include <vector>

namespace media {

enum class DateSource : quint8 { Metadata, Takeout, Name };

struct TakenDate {
    CaptureTime time;
    DateSource source = DateSource::Metadata;
};

// The dates of the files of one folder, from its listing. Safe to call from several threads at
// once.
class TakenDates {
public:
    // `prefix`: the folder with its separator; `names`: its listing, which must outlive this.
    // `links`: whether a link's metadata is read through it (a copy, which copies what the link
    // leads to) or the link counts as no picture (a move, which moves the link).
    TakenDates(const QByteArray& prefix, const std::vector<QByteArray>& names,
               platform::Links links);

    // The date of the file `name`; none where no source holds one. Throws what ReadCaptureTime
    // and TakeoutFiles::TakenOf throw.
    std::optional<TakenDate> Of(const QByteArray& name) const;

private:
    const QByteArray prefix_;
    const std::vector<QByteArray>& names_;
    const platform::Links links_;
    // Made at the first file without a date in its metadata: a folder of dated pictures never
    // pays for it.
    mutable std::once_flag takeoutMade_;
    mutable std::optional<TakeoutFiles> takeout_;
};

}  // namespace media
