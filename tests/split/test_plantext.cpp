// A dry run's plan as both programs show it: the lines kept whole for the window, names escaped
// as on a terminal, and the summary line in the words of the language shown.

#include "split/plantext.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

struct PlanCase {
    const char* label;
    QByteArray source;
    QByteArray target;
    QString line;
};

TEST(PlanRecorder, KeepsEveryLineAsTheCommandLineShowsIt)
{
    const std::vector<PlanCase> cases = {
        {"plain", "/a/b.txt", "/c/1/b.txt", QStringLiteral("/a/b.txt -> /c/1/b.txt")},
        {"not UTF-8", "/a/caf\xE9", "/c/1/caf\xE9", QStringLiteral("/a/caf\\xE9 -> /c/1/caf\\xE9")},
        {"line break", "/a/x\ny", "/c/x\ny", QStringLiteral("/a/x\\x0Ay -> /c/x\\x0Ay")},
        {"blanks and arrow", "/a/ -> b", "/c/ -> b", QStringLiteral("/a/ -> b -> /c/ -> b")},
        {"accents", "/a/Übersicht", "/c/Übersicht", QStringLiteral("/a/Übersicht -> /c/Übersicht")},
        {"empty names", "", "", QStringLiteral(" -> ")},
    };
    PlanRecorder plan;
    for (const PlanCase& c : cases)
        plan.Placed(c.source, c.target, 1);
    ASSERT_EQ(plan.Count(), qint64(cases.size()));
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].label);
        EXPECT_EQ(plan.Line(qint64(i)), cases[i].line);
        EXPECT_EQ(PlanLine(cases[i].source, cases[i].target), cases[i].line);
    }
    EXPECT_FALSE(plan.Heard());
    PlanSummary summary;
    summary.files = 6;
    plan.Summary(summary);
    ASSERT_TRUE(plan.Heard());
    EXPECT_EQ(plan.Heard()->files, 6);
}

// Shows where a value was isolated: "<" for FIRST STRONG ISOLATE, ">" for POP DIRECTIONAL ISOLATE.
QString Marked(QString text)
{
    return text.replace(QChar(0x2068), u'<').replace(QChar(0x2069), u'>');
}

// Every English piece of the summary passes through the words given, the numbers and amounts
// put in where the words place them, in the language's figures, each value set apart.
TEST(PlanSummary, TakesItsWordsFromTheLanguageShown)
{
    const Wording bracketed(
        [](const QString& english) {
            return english == QStringLiteral("%1, %2 in %3 (%4 new, %5 existing); %6")
                       ? QStringLiteral("%6 | %5 old, %4 new | %3 | %2 | %1")
                       : u'[' + english + u']';
        },
        QLocale(QLocale::German, QLocale::Germany));
    PlanSummary summary;
    summary.files = 12;
    summary.bytes = 48013312;
    summary.newFolders = 2;
    summary.existingFolders = 1;
    summary.freeBytes = 10845000000;
    EXPECT_EQ(Marked(SummaryText(summary, bracketed)),
              QStringLiteral("<[<[<10,1> GB]> free on the destination]> | <1> old, <2> new | "
                             "<[<3> folders]> | <[<45,8> MB] ([<48.013.312> bytes])> | "
                             "<[<12> files]>"));
    summary.files = 1;
    summary.newFolders = 1;
    summary.existingFolders = 0;
    summary.freeBytes = -1;
    summary.takenFrom = {1180, 12, 9, 3};
    EXPECT_EQ(Marked(SummaryText(summary, bracketed)),
              QStringLiteral("<[the free space on the destination is not known]> | <0> old, <1> "
                             "new | <[1 folder]> | <[<45,8> MB] ([<48.013.312> bytes])> | "
                             "<[1 file]>\n[<1.180> by their metadata, <12> by their Takeout "
                             "data, <9> by their names, <3> by their modification time]"));
    // The command line's wording: English words and figures, no marks.
    EXPECT_EQ(SummaryText(summary),
              QStringLiteral("1 file, 45.8 MB (48,013,312 bytes) in 1 folder (1 new, 0 existing); "
                             "the free space on the destination is not known\n1,180 by their "
                             "metadata, 12 by their Takeout data, 9 by their names, 3 by their "
                             "modification time"));
}

}  // namespace
