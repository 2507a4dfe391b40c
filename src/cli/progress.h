#pragma once

// What plarion-cli shows while a split runs: the dry run's plan on stdout, and a progress line on
// stderr for real runs longer than about half a second.

// TerminalText and the plan's lines and summary, which the window shares.
#include "core/text.h"
#include "split/engine.h"
#include "split/plantext.h"

#include <QByteArray>

#include <chrono>
#include <cstdio>
#include <optional>

// How the dry run's plan is written.
enum class PlanForm {
    None,       // a real run: no plan
    Lines,      // SOURCE -> TARGET, one placement a line
    NulFields,  // SOURCE NUL TARGET NUL
};

// Standard output could not be written; the run stops. Not an Error, which would be taken for a
// failure of the file being placed.
struct OutputError {
    int err;
};

// Appends one placement of the plan to `out`: on a terminal the names as TerminalText shows them,
// else their exact bytes.
void AppendPlanRecord(QByteArray& out, const QByteArray& source, const QByteArray& target,
                      PlanForm form, bool terminal);

class CliObserver : public SplitObserver {
public:
    // `planToTerminal`: stdout is a terminal. `showProgress`: draw the progress line on stderr.
    CliObserver(PlanForm plan, bool planToTerminal, bool showProgress);
    ~CliObserver() override;

    void Started(qint64 fileCount) override;
    void Placed(const QByteArray& source, const QByteArray& target, qint64 bytes) override;
    void Summary(const PlanSummary& summary) override;
    // A warning on stderr: "plarion-cli: warning: TARGET: TEXT".
    void NotKept(const QByteArray& target, const QString& text) override;
    // Clears the progress line, if one is shown, and writes out the plan and its summary line (on
    // stderr after a plan of NUL-separated fields, which stays machine-readable); throws
    // OutputError when standard output cannot take it.
    void Finish();
    // The dry run's summary, once it was heard.
    const std::optional<PlanSummary>& Heard() const { return summary_; }

private:
    using Clock = std::chrono::steady_clock;
    void DrawProgress(Clock::time_point now);
    void ClearProgress();
    // Writes the plan gathered so far to standard output.
    void WritePlan();

    const PlanForm plan_;
    const bool planToTerminal_;
    const bool showProgress_;
    qint64 total_ = 0;
    qint64 done_ = 0;
    qint64 bytes_ = 0;
    Clock::time_point start_;
    Clock::time_point nextDraw_;
    bool drawn_ = false;
    std::optional<PlanSummary> summary_;
    // The plan not yet written: to a file or a pipe it goes out in large writes.
    QByteArray planText_;
};
