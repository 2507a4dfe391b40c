// Sentences put together from translated words and values: each value set in whole and set apart
// for the bidirectional algorithm, numbers in the language's figures, the one and the many.

#include "core/wording.h"

#include "case_names.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <ostream>

namespace {

// Shows where a value was isolated: "<" for FIRST STRONG ISOLATE, ">" for POP DIRECTIONAL ISOLATE.
QString Marked(QString text)
{
    return text.replace(QChar(0x2068), u'<').replace(QChar(0x2069), u'>');
}

// A right-to-left language of the test's own: each English text has its translation here.
QString Reversed(const QString& english)
{
    if (english == QStringLiteral("Run %1 undone: %2 files moved back"))
        return QStringLiteral("ההרצה %1 בוטלה: %2 קבצים הוחזרו");
    if (english == QStringLiteral("%2 of %1"))
        return QStringLiteral("%1 מתוך %2");
    if (english == QStringLiteral("1 file"))
        return QStringLiteral("קובץ אחד");
    if (english == QStringLiteral("%1 files"))
        return QStringLiteral("%1 קבצים");
    return english;
}

struct SentenceCase {
    const char* label;
    QString english;
    QStringList values;
    QString marked;  // the sentence made, isolates marked
};

std::ostream& operator<<(std::ostream& out, const SentenceCase& c)
{
    return out << c.label;
}

class WordingSentence : public testing::TestWithParam<SentenceCase> {};

TEST_P(WordingSentence, SetsEachValueApartInOnePass)
{
    const Wording wording(Reversed, QLocale(QLocale::Hebrew, QLocale::Israel));
    EXPECT_EQ(Marked(wording.Sentence(GetParam().english, GetParam().values)), GetParam().marked);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WordingSentence,
    testing::Values(
        SentenceCase{"PathAndNumber",
                     QStringLiteral("Run %1 undone: %2 files moved back"),
                     {QStringLiteral("16357-637-220325-20261217"), QStringLiteral("12")},
                     QStringLiteral("ההרצה <16357-637-220325-20261217> בוטלה: <12> קבצים הוחזרו")},
        SentenceCase{"OrderOfTheTranslation",
                     QStringLiteral("%2 of %1"),
                     {QStringLiteral("/srv/photos"), QStringLiteral("/srv/sorted")},
                     QStringLiteral("</srv/photos> מתוך </srv/sorted>")},
        SentenceCase{"ValueNamingAPlaceHolder",
                     QStringLiteral("%2 of %1"),
                     {QStringLiteral("%2"), QStringLiteral("%1%1")},
                     QStringLiteral("<%2> מתוך <%1%1>")},
        SentenceCase{"NoSuchValue",
                     QStringLiteral("%1, %3 and 100%"),
                     {QStringLiteral("a")},
                     QStringLiteral("<a>, %3 and 100%")},
        SentenceCase{
            "TwoDigits",
            QStringLiteral("%10 and %1"),
            {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"),
             QStringLiteral("e"), QStringLiteral("f"), QStringLiteral("g"), QStringLiteral("h"),
             QStringLiteral("i"), QStringLiteral("j")},
            QStringLiteral("<j> and <a>")}),
    ByLabel());

TEST(Wording, CountsInTheLanguagesFiguresWithItsSingular)
{
    const Wording hebrew(Reversed, QLocale(QLocale::Hebrew, QLocale::Israel));
    EXPECT_EQ(Marked(hebrew.Count(1, QStringLiteral("1 file"), QStringLiteral("%1 files"))),
              QStringLiteral("קובץ אחד"));
    EXPECT_EQ(Marked(hebrew.Count(100000, QStringLiteral("1 file"), QStringLiteral("%1 files"))),
              QStringLiteral("<100,000> קבצים"));
    const Wording german(nullptr, QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(german.Number(100000), QStringLiteral("100.000"));
    EXPECT_EQ(german.Decimal(8.94), QStringLiteral("8,9"));
    EXPECT_EQ(Marked(german.Quoted(QStringLiteral("File exists"))),
              QStringLiteral("„<File exists>“"));
    const Wording persian(nullptr, QLocale(QLocale::Persian, QLocale::Iran));
    EXPECT_EQ(persian.Number(1234), QStringLiteral("۱٬۲۳۴"));
}

// The command line's wording: English, and the values as they are, with no mark a terminal shows.
TEST(Wording, OfTheCommandLineIsPlainEnglish)
{
    const Wording english;
    EXPECT_EQ(english.Sentence(QStringLiteral("%2 of %1"),
                               {QStringLiteral("/a"), english.Number(100000)}),
              QStringLiteral("100,000 of /a"));
    EXPECT_EQ(english.Count(1, QStringLiteral("1 file"), QStringLiteral("%1 files")),
              QStringLiteral("1 file"));
    EXPECT_EQ(english.Decimal(8.94), QStringLiteral("8.9"));
}

}  // namespace
