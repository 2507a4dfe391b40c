// The one table of a split's words: journals on disk, scripts and the history hold these words,
// so each is pinned here, and every value reads back from its word and from nothing else.

#include "split/splitwords.h"

#include <gtest/gtest.h>

namespace {

// One value of an enum with the word that stands for it.
template <typename T>
struct Case {
    T value;
    const char* word;
};

// The tables fix the spelling and order of each word; the joined lists below follow this order.
constexpr Case<SplitType> kTypes[] = {
    {SplitType::BySize, "size"}, {SplitType::ByAmount, "amount"}, {SplitType::ByDate, "date"}};
constexpr Case<PlacementMode> kModes[] = {{PlacementMode::Copy, "copy"},
                                          {PlacementMode::Move, "move"}};
constexpr Case<DateKind> kKinds[] = {{DateKind::Created, "created"},
                                     {DateKind::Modified, "modified"},
                                     {DateKind::Accessed, "accessed"},
                                     {DateKind::Taken, "taken"}};

// WordOf and the Named functions must round-trip every pair. The Words functions join the words in
// table order with "|".
TEST(SplitWords, EachValueHasItsWordAndReadsBackFromIt)
{
    for (const auto& c : kTypes) {
        EXPECT_STREQ(WordOf(c.value), c.word);
        EXPECT_EQ(SplitTypeNamed(c.word), c.value) << c.word;
    }
    for (const auto& c : kModes) {
        EXPECT_STREQ(WordOf(c.value), c.word);
        EXPECT_EQ(PlacementModeNamed(c.word), c.value) << c.word;
    }
    for (const auto& c : kKinds) {
        EXPECT_STREQ(WordOf(c.value), c.word);
        EXPECT_EQ(DateKindNamed(c.word), c.value) << c.word;
    }
    EXPECT_EQ(SplitTypeWords(), QStringLiteral("size|amount|date"));
    EXPECT_EQ(PlacementModeWords(), QStringLiteral("copy|move"));
    EXPECT_EQ(DateKindWords(), QStringLiteral("created|modified|accessed|taken"));
}

// Matching is exact and case-sensitive, with no trimming. The view of "size" plus a NUL byte has
// length 5, so the whole view's length takes part in the match. Each kind also rejects the words
// of the other kinds.
TEST(SplitWords, OnlyTheExactWordNamesAValue)
{
    // Case, blanks, a NUL byte, a prefix and another kind's word name nothing.
    for (const QByteArrayView word :
         {QByteArrayView("Size"), QByteArrayView("size "), QByteArrayView(" size"),
          QByteArrayView("siz"), QByteArrayView("size\0", 5), QByteArrayView(""),
          QByteArrayView("copy"), QByteArrayView("modified")}) {
        EXPECT_FALSE(SplitTypeNamed(word)) << word.toByteArray().toStdString();
    }
    EXPECT_FALSE(PlacementModeNamed("COPY"));
    EXPECT_FALSE(PlacementModeNamed("size"));
    EXPECT_FALSE(DateKindNamed("modify"));
    EXPECT_FALSE(DateKindNamed(""));
}

// The size limit defaults to 1073741824 bytes, which is 2^30 (1 GiB). A split by date has no
// limit, so its default is 0.
TEST(SplitRequest, DefaultsAreTheProgramsOwn)
{
    EXPECT_EQ(DefaultLimit(SplitType::BySize), 1073741824);
    EXPECT_EQ(DefaultLimit(SplitType::ByAmount), 100);
    EXPECT_EQ(DefaultLimit(SplitType::ByDate), 0);
    // A request built with no arguments must carry these defaults.
    const SplitRequest request;
    EXPECT_EQ(request.dateFormat, QStringLiteral("yyyy-mm-dd"));
    EXPECT_EQ(request.mode, PlacementMode::Copy);
    EXPECT_EQ(request.dateKind, DateKind::Modified);
    EXPECT_FALSE(request.dryRun);
}

}  // namespace
