#pragma once

#include <QString>

// The value of an answer line "<tag>value</tag>", the tag in lower case and nothing before or
// after the tags; empty when the line is not such a line. `tag` is lowered first; the line is
// compared as it stands, untrimmed.
QString ExtractTagValue(const QString& line, const QString& tag);
