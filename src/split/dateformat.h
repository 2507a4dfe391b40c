#pragma once

// The date-format language that turns a file time into a folder name ("yyyy-mm-dd", "yyyy\mm",
// "dddd", "c" ...). A format is parsed once; rendering is a const call that can run per file.

#include "split/regional.h"

#include <QDateTime>
#include <QString>

#include <memory>

class DateFolderFormatter {
public:
    DateFolderFormatter(const QString& format, const RegionalSettings& regional);
    ~DateFolderFormatter();
    DateFolderFormatter(DateFolderFormatter&&) noexcept;
    DateFolderFormatter& operator=(DateFolderFormatter&&) noexcept;

    // `time` is a local time; an invalid one renders as the zero time, 30 December 1899 00:00.
    QString Render(const QDateTime& time) const;
    // The same for a time given as milliseconds from 1970-01-01 00:00 on the local clock.
    QString RenderLocal(qint64 localMsecs) const;

    // The finest part of a time that the result depends on, in milliseconds: a day for a format
    // of the date alone, an hour, a minute, a second, or 1 where milliseconds count or midnight is
    // told apart from the rest of its second. Times within one such unit render alike.
    qint64 Unit() const;

private:
    struct Program;
    QString Render(QDate date, QTime clock) const;
    std::unique_ptr<Program> program_;
};
