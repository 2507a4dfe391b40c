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

private:
    struct Program;
    std::unique_ptr<Program> program_;
};
