#pragma once

// A dry run as people read it, in both programs: its plan, one "source -> target" line per
// placement, and its summary line.

#include "core/wording.h"
#include "split/engine.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>
#include <vector>

// The dry run's last line: "12 files, 45.8 MB (48,013,312 bytes) in 3 folders (2 new, 1
// existing); 10.1 GB free on the destination". A split by the date taken adds a second line, how
// many files took their date from where: "1,180 by their metadata, 12 by their Takeout data, 9 by
// their names, 3 by their modification time". A run that keeps shots together adds how many it
// kept, where any: "14 shots kept together (37 files)". Its words, figures and values are
// `wording`'s: the command line's English by default.
QString SummaryText(const PlanSummary& summary, const Wording& wording = {});

// One line of the plan: both paths as TerminalText shows them, joined by " -> ", each set apart as
// a value of `wording`.
QString PlanLine(const QByteArray& source, const QByteArray& target, const Wording& wording = {});

// Keeps a whole dry run for a window to show: every placement, and the summary at its end. The
// paths go into one block of bytes, so that a million placements take little more than their
// names, and each line is made only when it is asked for.
class PlanRecorder final : public SplitObserver {
public:
    void Placed(const QByteArray& source, const QByteArray& target, qint64 bytes) override;
    void Summary(const PlanSummary& summary) override;

    qint64 Count() const { return qint64(starts_.size()); }
    // Line `index` (0 to Count() - 1) as PlanLine gives it.
    QString Line(qint64 index, const Wording& wording = {}) const;
    // The indexes of the `count` lines whose paths take the most bytes (all where there are no
    // more), found without making a line.
    std::vector<qint64> LongestLines(qsizetype count) const;
    // Heard at the end of a dry run that foresaw no failure.
    const std::optional<PlanSummary>& Heard() const { return summary_; }

private:
    // Each placement as source, NUL, target; a name holds no NUL.
    QByteArray paths_;
    std::vector<qint64> starts_;
    std::optional<PlanSummary> summary_;
};
