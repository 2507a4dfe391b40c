/*
 * Translates each split type, placement mode and date kind to its fixed word and back, using one
 * constant table per enum that three templates scan from start to end. WordOf finds a value's
 * word, the *Named functions find the value whose word matches exactly, and the *Words functions
 * join a table's words for usage texts. The three tables are the only state, and none of them
 * changes at run time.
 */
#include "split/splitwords.h"

#include "split/splitrequest.h"

namespace {

template <typename T>
struct Named {
    T value;
    const char* word;
};

// The order of each table is the order WordsIn writes the words in, so this table gives
// "size|amount|date".
constexpr Named<SplitType> kTypes[] = {
    {SplitType::BySize, "size"},
    {SplitType::ByAmount, "amount"},
    {SplitType::ByDate, "date"},
};
constexpr Named<PlacementMode> kModes[] = {
    {PlacementMode::Copy, "copy"},
    {PlacementMode::Move, "move"},
};
constexpr Named<DateKind> kKinds[] = {
    {DateKind::Created, "created"},
    {DateKind::Modified, "modified"},
    {DateKind::Accessed, "accessed"},
    {DateKind::Taken, "taken"},
};

template <typename T, size_t N>
const char* WordIn(const Named<T> (&table)[N], T value)
{
    for (const Named<T>& entry : table) {
        if (entry.value == value)
            return entry.word;
    }
    // A value that has no row in the table gets an empty word.
    return "";
}

template <typename T, size_t N>
std::optional<T> ValueIn(const Named<T> (&table)[N], QByteArrayView word)
{
    for (const Named<T>& entry : table) {
        // This compares the bytes exactly, so "Size" or "size " names nothing.
        if (word == entry.word)
            return entry.value;
    }
    return std::nullopt;
}

template <typename T, size_t N>
QString WordsIn(const Named<T> (&table)[N])
{
    QString words;
    for (const Named<T>& entry : table) {
        if (!words.isEmpty())
            words += u'|';
        // The words are plain ASCII, so reading them as Latin-1 keeps every character as it is.
        words += QLatin1String(entry.word);
    }
    return words;
}

}  // namespace

const char* WordOf(SplitType type)
{
    return WordIn(kTypes, type);
}

const char* WordOf(PlacementMode mode)
{
    return WordIn(kModes, mode);
}

const char* WordOf(DateKind kind)
{
    return WordIn(kKinds, kind);
}

std::optional<SplitType> SplitTypeNamed(QByteArrayView word)
{
    return ValueIn(kTypes, word);
}

std::optional<PlacementMode> PlacementModeNamed(QByteArrayView word)
{
    return ValueIn(kModes, word);
}

std::optional<DateKind> DateKindNamed(QByteArrayView word)
{
    return ValueIn(kKinds, word);
}

QString SplitTypeWords()
{
    return WordsIn(kTypes);
}

QString PlacementModeWords()
{
    return WordsIn(kModes);
}

QString DateKindWords()
{
    return WordsIn(kKinds);
}
