// plarion-cli: the split engine from the command line.

#include "cli/options.h"
#include "cli/progress.h"
#include "cli/runhistory.h"
#include "core/error.h"
#include "history/journaledsplit.h"
#include "history/runstore.h"
#include "history/undo.h"
#include "platform/process.h"
#include "platform/stopsignal.h"
#include "platform/versioninfo.h"
#include "split/folderchecks.h"
#include "split/space.h"

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <stop_token>

namespace {

// A message on stderr, GNU style, after the program's name; parts joined by carriage returns go
// on lines of their own.
void Complain(const QString& text)
{
    QString shown = QStringLiteral("plarion-cli: ") + text;
    shown.replace(u'\r', u'\n');
    std::fputs(shown.toUtf8().append('\n').constData(), stderr);
}

void PrintOut(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) != size_t(bytes.size()) ||
        std::fflush(stdout) != 0)
        throw OutputError{errno};
}

// The exit status of a split that Ctrl+C (or SIGTERM) stopped, as a shell gives it for SIGINT.
constexpr int kStoppedStatus = 130;

// Returns the exit status: 1 where a dry run finds that the files would not fit, as the real run
// would then not start. `stop` ends the run between two placements, with Stopped.
int RunSplit(const CliOptions& options, const std::stop_token& stop)
{
    const SplitRequest& request = options.split;
    const PlanForm plan = !request.dryRun         ? PlanForm::None
                          : options.nullSeparated ? PlanForm::NulFields
                                                  : PlanForm::Lines;
    // A dry run copies nothing, so it has no speed to show.
    CliObserver observer(plan, platform::IsTerminal(fileno(stdout)),
                         !request.dryRun && !options.quiet && platform::IsTerminal(fileno(stderr)));
    // Every run names files by the absolute paths that a journalled run records, so that the dry
    // run and the run print the same paths.
    if (request.dryRun || !options.journal) {
        SplitRequest absolute = request;
        absolute.source = platform::AbsolutePath(request.source);
        absolute.destination = platform::AbsolutePath(request.destination);
        SplitFolder(absolute, &observer, nullptr, stop);
    } else {
        SplitWithJournal(request, &observer, stop);
    }
    observer.Finish();
    if (const std::optional<PlanSummary>& summary = observer.Heard(); summary && !summary->Fits()) {
        Complain(QStringLiteral("warning: ") +
                 WithFullStop(NoRoomText(request.mode, summary->neededBytes, summary->freeBytes)));
        return 1;
    }
    return 0;
}

// Kept files go to stderr as they are met, and so do files moved back without something they
// carried (all steps to stdout in a dry run).
class UndoReport final : public UndoObserver {
public:
    explicit UndoReport(bool dryRun) : dryRun_(dryRun) {}
    void Step(const UndoStep& step, qint64) override
    {
        if (dryRun_)
            PrintOut(StepLine(step) + u'\n');
        else if (step.kind == UndoStep::Kind::Kept || step.kind == UndoStep::Kind::FolderKept)
            Complain(StepLine(step));
        else if (step.kind == UndoStep::Kind::MoveBack && !step.reason.isEmpty())
            Complain(QStringLiteral("warning: ") + TerminalText(step.other) + QStringLiteral(": ") +
                     step.reason);
    }

private:
    const bool dryRun_;
};

// 0 when everything was undone (or there was nothing left to undo), 1 when anything was kept.
int RunUndo(const CliOptions& options)
{
    // Without a run named: the newest that can be undone.
    const HistoryEntry entry =
        options.undoRun.isEmpty() ? FindRunToUndo() : FindRun(options.undoRun);
    UndoReport report(options.undoDryRun);
    const UndoOutcome outcome = UndoRun(entry, options.undoDryRun, &report);
    PrintOut(UndoSummary(entry.id, outcome, options.undoDryRun) + u'\n');
    return outcome.kept > 0 ? 1 : 0;
}

QString VersionText()
{
    TEXEVersionData data;
    ReadVersionInfo(platform::ExecutablePath(), data);
    const quint32 version = GetFileVersion(platform::ExecutablePath());
    return QStringLiteral("plarion-cli %1.%2 (%3 %4)\n")
        .arg(version >> 16)
        .arg(version & 0xFFFF)
        .arg(data.CompanyName, data.ProductName);
}

}  // namespace

int main(int argc, char* argv[])
{
    // No QCoreApplication: nothing here needs its event loop or its set-up. Of the C library's
    // locale only what the system's error texts need: their language and their characters.
    std::setlocale(LC_CTYPE, "");
    std::setlocale(LC_MESSAGES, "");
    CliOptions options;
    try {
        options = ParseCommandLine(ArgumentsFrom(argc, argv));
    } catch (const UsageError& e) {
        Complain(WithFullStop(e.text));
        std::fputs("Try 'plarion-cli --help' for more information.\n", stderr);
        return 2;
    }
    try {
        switch (options.action) {
        case CliOptions::Action::Help:
            PrintOut(UsageText());
            return 0;
        case CliOptions::Action::Version:
            PrintOut(VersionText());
            return 0;
        case CliOptions::Action::Undo:
            return RunUndo(options);
        case CliOptions::Action::History:
            PrintOut(HistoryTable(ListRuns()));
            return 0;
        case CliOptions::Action::Split:
            if (const QString warning =
                    SplitFolderWarning(options.split.source, options.split.destination);
                !warning.isEmpty()) {
                Complain(warning);  // a warning, so no full stop is added
                return 1;
            }
            {
                // Ctrl+C stops the run cleanly: what was placed stays placed, and its journal
                // says so.
                std::stop_source stop;
                platform::OnStopSignal([stop]() mutable { stop.request_stop(); });
                return RunSplit(options, stop.get_token());
            }
        }
    } catch (const OutputError& e) {
        Complain(QStringLiteral("write error: ") + QString::fromLocal8Bit(std::strerror(e.err)));
    } catch (const Stopped& e) {
        std::fflush(stdout);
        Complain(WithFullStop(e.text()));
        return kStoppedStatus;
    } catch (const Error& e) {
        std::fflush(stdout);
        const QString text = WithFullStop(e.text());
        Complain(e.path().isEmpty() ? text : TerminalText(e.path()) + QStringLiteral(": ") + text);
    } catch (const std::exception& e) {
        std::fflush(stdout);
        Complain(WithFullStop(ExceptionText(e)));
    }
    return 1;
}
