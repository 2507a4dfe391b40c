#include "core/error.h"
#include "core/numbers.h"

#include <gtest/gtest.h>

#include <limits>

struct ReadCase {
    const char16_t* text;
    qint64 value;
};

class StrToInt64Reads : public testing::TestWithParam<ReadCase> {};

TEST_P(StrToInt64Reads, Value)
{
    EXPECT_EQ(StrToInt64(QString::fromUtf16(GetParam().text)), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, StrToInt64Reads,
    testing::Values(ReadCase{u"0", 0}, ReadCase{u"100", 100}, ReadCase{u"  42", 42},
                    ReadCase{u"+7", 7}, ReadCase{u"-3", -3}, ReadCase{u"007", 7},
                    ReadCase{u"5000000000", 5000000000LL}, ReadCase{u"$FF", 255},
                    ReadCase{u"xff", 255}, ReadCase{u"X10", 16}, ReadCase{u"0x1F", 31},
                    ReadCase{u"0X1f", 31}, ReadCase{u"-$10", -16},
                    ReadCase{u"9223372036854775807", std::numeric_limits<qint64>::max()},
                    ReadCase{u"-9223372036854775808", std::numeric_limits<qint64>::min()},
                    ReadCase{u"$7FFFFFFFFFFFFFFF", std::numeric_limits<qint64>::max()}));

class StrToInt64Refuses : public testing::TestWithParam<const char16_t*> {};

TEST_P(StrToInt64Refuses, WithTheTextInTheMessage)
{
    const QString text = QString::fromUtf16(GetParam());
    try {
        StrToInt64(text);
        FAIL() << "accepted " << text.toStdString();
    } catch (const Error& e) {
        EXPECT_EQ(e.text(), QStringLiteral("'%1' is not a valid integer value").arg(text));
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, StrToInt64Refuses,
                         testing::Values(u"", u" ", u"12a", u"1 ", u"-", u"+", u"$", u"0x", u"1.5",
                                         u"1,000", u"--1", u"$G", u"\t1", u"9223372036854775808",
                                         u"-9223372036854775809", u"$8000000000000000", u"１２"));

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
