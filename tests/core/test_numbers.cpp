/*
 * Checks StrToInt64 on the forms of text it reads and the ones it refuses, and WithFullStop on
 * when it appends a full stop. Accepted texts are compared with their values. Refused ones must
 * throw an Error whose text quotes the input.
 */
#include "case_names.h"
#include "core/error.h"
#include "core/numbers.h"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>

namespace {

struct ReadCase {
    const char* label;
    const char16_t* text;
    qint64 value;
};

void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << c.label << ": \"" << QString::fromUtf16(c.text).toStdString() << "\" -> " << c.value;
}

class StrToInt64Reads : public testing::TestWithParam<ReadCase> {};

TEST_P(StrToInt64Reads, Value)
{
    EXPECT_EQ(StrToInt64(QString::fromUtf16(GetParam().text)), GetParam().value);
}

// Decimal is read with an optional sign and leading spaces and zeros. Hex is read when written
// with $, x, X, 0x or 0X, with any sign before the hex mark, as in -$10 = -16. Both ends of qint64
// are reached exactly.
INSTANTIATE_TEST_SUITE_P(
    Forms, StrToInt64Reads,
    testing::Values(ReadCase{"Zero", u"0", 0}, ReadCase{"Hundred", u"100", 100},
                    ReadCase{"LeadingBlanks", u"  42", 42}, ReadCase{"PlusSign", u"+7", 7},
                    ReadCase{"MinusSign", u"-3", -3}, ReadCase{"LeadingZeros", u"007", 7},
                    ReadCase{"BeyondThirtyTwoBits", u"5000000000", 5000000000LL},
                    ReadCase{"HexDollar", u"$FF", 255}, ReadCase{"HexLowerX", u"xff", 255},
                    ReadCase{"HexUpperX", u"X10", 16}, ReadCase{"Hex0x", u"0x1F", 31},
                    ReadCase{"Hex0XMixedCase", u"0X1f", 31}, ReadCase{"NegativeHex", u"-$10", -16},
                    ReadCase{"Max", u"9223372036854775807", std::numeric_limits<qint64>::max()},
                    ReadCase{"Min", u"-9223372036854775808", std::numeric_limits<qint64>::min()},
                    ReadCase{"HexMax", u"$7FFFFFFFFFFFFFFF", std::numeric_limits<qint64>::max()}),
    ByLabel());

struct RefuseCase {
    const char* label;
    const char16_t* text;
};

void PrintTo(const RefuseCase& c, std::ostream* os)
{
    *os << c.label << ": \"" << QString::fromUtf16(c.text).toStdString() << '"';
}

class StrToInt64Refuses : public testing::TestWithParam<RefuseCase> {};

TEST_P(StrToInt64Refuses, WithTheTextInTheMessage)
{
    const QString text = QString::fromUtf16(GetParam().text);
    try {
        StrToInt64(text);
        // Reached only when StrToInt64 threw nothing.
        FAIL() << "accepted " << text.toStdString();
    } catch (const Error& e) {
        // The message quotes the input exactly as given, even when it is empty or blank.
        EXPECT_EQ(e.text(), QStringLiteral("'%1' is not a valid integer value").arg(text));
    }
}

// Refused: a sign or hex mark with no digits, anything after the digits (a blank included), a
// leading tab, separators and decimals, digits outside ASCII, and any value one past either end of
// qint64. $8000000000000000 is refused rather than wrapping to the minimum.
INSTANTIATE_TEST_SUITE_P(
    Forms, StrToInt64Refuses,
    testing::Values(RefuseCase{"Empty", u""}, RefuseCase{"Blank", u" "},
                    RefuseCase{"TrailingLetter", u"12a"}, RefuseCase{"TrailingBlank", u"1 "},
                    RefuseCase{"MinusAlone", u"-"}, RefuseCase{"PlusAlone", u"+"},
                    RefuseCase{"DollarAlone", u"$"}, RefuseCase{"ZeroXAlone", u"0x"},
                    RefuseCase{"Decimal", u"1.5"}, RefuseCase{"ThousandsSeparator", u"1,000"},
                    RefuseCase{"DoubleMinus", u"--1"}, RefuseCase{"HexBadDigit", u"$G"},
                    RefuseCase{"LeadingTab", u"\t1"},
                    RefuseCase{"AboveMax", u"9223372036854775808"},
                    RefuseCase{"BelowMin", u"-9223372036854775809"},
                    RefuseCase{"HexAboveMax", u"$8000000000000000"},
                    RefuseCase{"FullWidthDigits", u"１２"}),
    ByLabel());

}  // namespace

// A stop is added only after a final letter or digit. A final ., ! or carriage return leaves the
// text as it is, and an empty string stays empty.
TEST(WithFullStop, AddsAStopOnlyAfterALetterOrDigit)
{
    EXPECT_EQ(WithFullStop(QStringLiteral("Disk full")), QStringLiteral("Disk full."));
    EXPECT_EQ(WithFullStop(QStringLiteral("Code 5")), QStringLiteral("Code 5."));
    EXPECT_EQ(WithFullStop(QStringLiteral("Done.")), QStringLiteral("Done."));
    EXPECT_EQ(WithFullStop(QStringLiteral("Line\r")), QStringLiteral("Line\r"));
    EXPECT_EQ(WithFullStop(QStringLiteral("Directory not found!")),
              QStringLiteral("Directory not found!"));
    EXPECT_EQ(WithFullStop(QString()), QString());
}
