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
// place to wrap broken into lines, so that the box that shows it fits on the screen. Every line
// break the text layout knows ("\r", "\n", "\r\n", vertical tab, form feed, NEL, U+2028,
// U+2029) is one line break "\n", and a tab is a blank; the other control characters and the
// marks that change the direction of text are shown as U+FFFD rather than applied, so that the
// server's text reads as it was sent ("\u202Efdp.exe" never as "exe.pdf"). A no-break space
// joins a run as a letter does.
constexpr qsizetype MaxShownLength = 1000;
constexpr qsizetype MaxShownLines = 20;
constexpr qsizetype MaxShownWord = 80;
QString ShownServerText(const QString& text);
