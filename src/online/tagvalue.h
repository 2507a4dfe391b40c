#pragma once

#include <QString>

// The value of an answer line "<tag>value</tag>", the tag in lower case and nothing before or
// after the tags; empty when the line is not such a line. `tag` is lowered first; the line is
// compared as it stands, untrimmed.
QString ExtractTagValue(const QString& line, const QString& tag);

// `value` when it is at most `maxLength` characters long and holds no control character, else
// empty: what an answer names is stored and shown only in this form.
QString BoundedValue(const QString& value, qsizetype maxLength);

// The most of the server's message that is shown: at most MaxShownLines lines of MaxShownLength
// characters in all, "…" marking a cut, and a run of more than MaxShownWord characters without a
// blank broken into lines, so that the box that shows it fits on the screen.
constexpr qsizetype MaxShownLength = 1000;
constexpr qsizetype MaxShownLines = 20;
constexpr qsizetype MaxShownWord = 80;
QString ShownServerText(const QString& text);
