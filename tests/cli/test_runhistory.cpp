// The history table's words for each state a recorded run can be in.

#include "cli/runhistory.h"

#include "case_names.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// One state of a recorded run and the row words it must give. The label names the case in test
// output through PrintTo.
struct RowCase {
    std::string label;
    RunOutcome outcome;
    // Set on the entry, not on the run. With an Unfinished outcome, true gives a running run and
    // false an interrupted one.
    bool going;
    bool undone;
    // Together with undone, it turns the undo column from yes to partly.
    bool undoKept;
    // Empty for a sound journal. When set, the row shows this text in place of the run's columns.
    QString damage;
    QString words;  // the row from the mode on
};

void PrintTo(const RowCase& c, std::ostream* os)
{
    *os << c.label;
}

class HistoryRows : public testing::TestWithParam<RowCase> {};

TEST_P(HistoryRows, SayWhatBecameOfTheRun)
{
    const RowCase& c = GetParam();
    HistoryEntry entry;
    // A fixed id; the entry's row must begin with it followed by a blank.
    entry.id = "20261217-071500-123-4711";
    entry.going = c.going;
    entry.damage = c.damage;
    entry.run.request.mode = PlacementMode::Move;
    entry.run.request.type = SplitType::ByDate;
    // The source holds a byte that is not UTF-8, and the destination holds a line break. The
    // expected rows show both as hex escapes, so the row stays on one line and splits cleanly at
    // blanks.
    entry.run.request.source = "/in\xFF";
    entry.run.request.destination = "/out\nx";
    entry.run.placed = 12;
    entry.run.outcome = c.outcome;
    entry.run.undone = c.undone;
    entry.run.undoKept = c.undoKept;
    // Splitting the table at line breaks must give three pieces; only the header and the entry's
    // row are checked.
    const QStringList lines = HistoryTable({entry}).split(u'\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("RUN ")));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("20261217-071500-123-4711 ")));
    // simplified() folds the padding between columns into single blanks, so fields can be counted
    // by index.
    const QStringList fields = lines[1].simplified().split(u' ');
    // A sound row drops its first three fields (the id and the two that follow) before the mode. A
    // damaged row drops only the id, leaving the damage text.
    EXPECT_EQ(fields.mid(c.damage.isEmpty() ? 3 : 1).join(u' '), c.words);
}

INSTANTIATE_TEST_SUITE_P(
    States, HistoryRows,
    testing::Values(RowCase{"Done",
                            RunOutcome::Done,
                            false,
                            false,
                            false,
                            {},
                            QStringLiteral("move date 12 done no /in\\xFF -> /out\\x0Ax")},
                    RowCase{"Stopped",
                            RunOutcome::Stopped,
                            false,
                            false,
                            false,
                            {},
                            QStringLiteral("move date 12 stopped no /in\\xFF -> /out\\x0Ax")},
                    RowCase{"Interrupted",
                            RunOutcome::Unfinished,
                            false,
                            false,
                            false,
                            {},
                            QStringLiteral("move date 12 interrupted no /in\\xFF -> /out\\x0Ax")},
                    RowCase{"Running",
                            RunOutcome::Unfinished,
                            true,
                            false,
                            false,
                            {},
                            QStringLiteral("move date 12 running no /in\\xFF -> /out\\x0Ax")},
                    RowCase{"Undone",
                            RunOutcome::Done,
                            false,
                            true,
                            false,
                            {},
                            QStringLiteral("move date 12 done yes /in\\xFF -> /out\\x0Ax")},
                    RowCase{"PartlyUndone",
                            RunOutcome::Done,
                            false,
                            true,
                            true,
                            {},
                            QStringLiteral("move date 12 done partly /in\\xFF -> /out\\x0Ax")},
                    RowCase{
                        "Damaged", RunOutcome::Unfinished, false, false, false,
                        QStringLiteral("The run journal is damaged at line 7; it cannot be used"),
                        QStringLiteral("The run journal is damaged at line 7; it cannot be used")}),
    ByLabel());

}  // namespace

namespace {

// An interrupted run's placed records may lag behind its placements: the table gives the least
// and the most it may have placed.
TEST(HistoryCount, AnInterruptedRunShowsWhatItMayHavePlaced)
{
    struct Case {
        RunOutcome outcome;
        qint64 placed;
        qint64 planned;
        QString files;
    };
    // Only an Unfinished run with placed below planned shows the range placed-planned. Equal
    // counts, a Stopped run and a Done run show placed alone; for example, Stopped with 16 of 1208
    // shows 16.
    for (const Case& c : {Case{RunOutcome::Unfinished, 16, 1208, QStringLiteral("16-1208")},
                          Case{RunOutcome::Unfinished, 0, 16, QStringLiteral("0-16")},
                          Case{RunOutcome::Unfinished, 16, 16, QStringLiteral("16")},
                          Case{RunOutcome::Stopped, 16, 1208, QStringLiteral("16")},
                          Case{RunOutcome::Done, 1208, 1208, QStringLiteral("1208")}}) {
        HistoryEntry entry;
        entry.id = "20261217-071500-123-4711";
        entry.run.request.source = "/in";
        entry.run.request.destination = "/out";
        entry.run.outcome = c.outcome;
        entry.run.placed = c.placed;
        entry.run.planned = c.planned;
        // Index 5 of the row is the file count, after the id, two more fields, the mode and the
        // type.
        const QStringList fields = HistoryTable({entry}).split(u'\n')[1].simplified().split(u' ');
        // Prints the whole row on failure, to show which column shifted.
        EXPECT_EQ(fields[5], c.files) << fields.join(u' ').toStdString();
    }
}

}  // namespace
