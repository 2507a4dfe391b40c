#pragma once

// The one table of the words that name a split's type, its placement mode and its date kind,
// wherever the program writes or reads them: the command line, the history, the journal, the
// texts about a run. A journal holds these words: a word once written is never changed.

#include "split/splitrequest.h"

#include <QByteArrayView>
#include <QString>

#include <optional>

const char* WordOf(SplitType type);
const char* WordOf(PlacementMode mode);
const char* WordOf(DateKind kind);

// The value `word` names, exactly as WordOf gives it; nothing for any other word.
std::optional<SplitType> SplitTypeNamed(QByteArrayView word);
std::optional<PlacementMode> PlacementModeNamed(QByteArrayView word);
std::optional<DateKind> DateKindNamed(QByteArrayView word);

// All words of a kind parted by "|", in the table's order, for usage texts: "size|amount|date".
QString SplitTypeWords();
QString PlacementModeWords();
QString DateKindWords();
