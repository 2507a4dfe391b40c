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

// The most ReadFileBytes reads: far beyond any settings, language or language-code file.
inline constexpr qint64 kMaxInputFileSize = qint64(4) << 20;

// The whole content of the file at `path`; throws Error when it cannot be read or is larger than
// kMaxInputFileSize (a larger file is never read into memory).
QByteArray ReadFileBytes(const QString& path);

// The length (1 to 4) of the well-formed UTF-8 sequence that starts at `p` and ends before `end`,
// with its character in `code`; 0 when the bytes there are no such sequence (a stray or truncated
// byte, an overlong form, a surrogate, or beyond U+10FFFF).
int Utf8SequenceAt(const char* p, const char* end, char32_t& code);

// A file-system path as text to show: its UTF-8 characters, and each byte that is not part of
// one as "\xHH". File names are bytes; this is only for messages and the window.
QString ShownPath(const QByteArray& path);

// A path as shown on one line of a terminal or a list: ShownPath, with control characters as
// "\xHH" too, so that no name can break a line or speak to a terminal.
QString TerminalText(const QByteArray& path);
