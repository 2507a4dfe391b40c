/*
 * Looks up a file's date in the file's own metadata, then in the folder's Takeout companions, then
 * in its name, and tags the date with where it came from. The Takeout index is built once under
 * call_once, so concurrent callers share it and only ever see it complete.
 */
#include "media/takendate.h"

#include "media/capturetime.h"
#include "media/namedate.h"

namespace media {

TakenDates::TakenDates(const QByteArray& prefix, const std::vector<QByteArray>& names,
                       platform::Links links)
    : prefix_(prefix), names_(names), links_(links)
{
}

std::optional<TakenDate> TakenDates::Of(const QByteArray& name) const
{
    if (const auto time = ReadCaptureTime(prefix_ + name, links_))
        return TakenDate{*time, DateSource::Metadata};
    std::call_once(takeoutMade_, [this] { takeout_.emplace(prefix_, names_); });
    if (const auto time = takeout_->TakenOf(name))
        return TakenDate{*time, DateSource::Takeout};
    if (const auto time = DateInName(name))
        return TakenDate{*time, DateSource::Name};
    return std::nullopt;
}

}  // namespace media
