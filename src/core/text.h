#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// `text` without the characters of codes 0 to 32 at either end (blanks and control characters).
QString Trimmed(const QString& text);

// `text` with the ASCII capitals A to Z made small; every other character stays as it is.
QString AsciiLower(QString text);

// The lines of `text`: CR LF, LF and a lone CR each end a line, and a break after the last line
// adds no empty line.
QStringList SplitLines(const QString& text);

// The whole content of the file at `path`; throws Error when it cannot be read.
QByteArray ReadFileBytes(const QString& path);
