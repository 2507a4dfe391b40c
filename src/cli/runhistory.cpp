/*
 * Renders recorded runs and undo steps as text for the terminal. HistoryTable builds a heading row
 * and one row per entry, sizing the MODE and TYPE columns from the word lists so every word fits.
 * StepLine gives one undo step as a line. Names in paths pass through TerminalText.
 */
#include "cli/runhistory.h"

#include "cli/progress.h"
#include "core/error.h"
#include "history/journalfile.h"
#include "split/splitwords.h"

namespace {

// A run's name: its start to the millisecond and a process number of up to seven digits.
constexpr int kRunWidth = 27;

// Damage wins over everything, and a run still going wins over its recorded outcome.
QString OutcomeWord(const HistoryEntry& entry)
{
    if (!entry.damage.isEmpty())
        return QStringLiteral("damaged");
    if (entry.going)
        return QStringLiteral("running");
    switch (entry.run.outcome) {
    case RunOutcome::Done:
        return QStringLiteral("done");
    case RunOutcome::Stopped:
        return QStringLiteral("stopped");
    case RunOutcome::Unfinished:
        break;
    }
    // Unfinished, with no damage and no run going, is reported as interrupted.
    return QStringLiteral("interrupted");
}

QString UndoneWord(const RecordedRun& run)
{
    if (!run.undone)
        return QStringLiteral("no");
    return run.undoKept ? QStringLiteral("partly") : QStringLiteral("yes");
}

// How many files the run placed. An interrupted run's placed records lag behind its placements:
// it placed at least as many as they say, and at most as many as it planned.
QString FilesField(const RecordedRun& run)
{
    // Interrupted with placed 40 and planned 100 gives "40-100"; otherwise the placed count alone.
    if (run.outcome != RunOutcome::Unfinished || run.planned <= run.placed)
        return QString::number(run.placed);
    return QStringLiteral("%1-%2").arg(run.placed).arg(run.planned);
}

// The width of a column that holds one of `words` ("size|amount|date") under `heading`.
int ColumnWidth(const QString& words, const QString& heading)
{
    // "size|amount|date" under "TYPE" gives 6, the width of "amount".
    qsizetype widest = heading.size();
    for (const QString& word : words.split(u'|'))
        widest = qMax(widest, word.size());
    return int(widest);
}

}  // namespace

QString HistoryTable(const std::vector<HistoryEntry>& runs)
{
    const QString modeHeading = QStringLiteral("MODE");
    const QString typeHeading = QStringLiteral("TYPE");
    const int modeWidth = ColumnWidth(PlacementModeWords(), modeHeading);
    const int typeWidth = ColumnWidth(SplitTypeWords(), typeHeading);
    // A negative width makes QString::arg left-align; FILES alone is right-aligned in 7 columns.
    QString table = QStringLiteral("%1  %2  %3  %4  %5  %6  %7  %8\n")
                        .arg(QStringLiteral("RUN"), -kRunWidth)
                        .arg(QStringLiteral("STARTED"), -19)
                        .arg(modeHeading, -modeWidth)
                        .arg(typeHeading, -typeWidth)
                        .arg(QStringLiteral("FILES"), 7)
                        .arg(QStringLiteral("OUTCOME"), -11)
                        .arg(QStringLiteral("UNDONE"), -6)
                        .arg(QStringLiteral("SOURCE -> DESTINATION"));
    for (const HistoryEntry& entry : runs) {
        const RecordedRequest& s = entry.run.request;
        // A damaged entry shows only its id and the damage text, because its request fields cannot
        // be relied on.
        if (!entry.damage.isEmpty()) {
            table += QStringLiteral("%1  %2\n")
                         .arg(QString::fromLatin1(entry.id), -kRunWidth)
                         .arg(entry.damage);
            continue;
        }
        table += QStringLiteral("%1  %2  %3  %4  %5  %6  %7  %8 -> %9\n")
                     .arg(QString::fromLatin1(entry.id), -kRunWidth)
                     .arg(StartedText(s.startNs), -19)
                     .arg(QLatin1String(WordOf(s.mode)), -modeWidth)
                     .arg(QLatin1String(WordOf(s.type)), -typeWidth)
                     .arg(FilesField(entry.run), 7)
                     .arg(OutcomeWord(entry), -11)
                     .arg(UndoneWord(entry.run), -6)
                     .arg(TerminalText(s.source), TerminalText(s.destination));
    }
    return table;
}

QString StepLine(const UndoStep& step)
{
    switch (step.kind) {
    case UndoStep::Kind::MoveBack:
        return QStringLiteral("move back %1 -> %2")
            .arg(TerminalText(step.path), TerminalText(step.other));
    case UndoStep::Kind::DeleteCopy:
        return QStringLiteral("delete copy %1").arg(TerminalText(step.path));
    case UndoStep::Kind::RemoveFolder:
        return QStringLiteral("remove folder %1").arg(TerminalText(step.path));
    case UndoStep::Kind::FolderKept:
        return QStringLiteral("keep folder %1: %2")
            .arg(TerminalText(step.path), WithFullStop(step.reason));
    case UndoStep::Kind::Kept:
        break;
    }
    // Kept falls through to this return, so any kind the switch does not return for is also
    // printed as a keep line.
    return QStringLiteral("keep %1: %2").arg(TerminalText(step.path), WithFullStop(step.reason));
}
