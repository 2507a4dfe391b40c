/*
 * Shows a split's events on the command line. Started fixes the total and the first draw time, and
 * Placed counts each file, records the plan and throttles the progress line. Summary stores the
 * summary that Finish prints after writing out the rest of the plan. Plan text headed for a file
 * or pipe is gathered in planText_ and written one chunk at a time. The progress line on stderr is
 * cleared before a warning and at the end, so the two never mix.
 */
#include "cli/progress.h"

#include <cerrno>
#include <cstdio>

namespace {

// The first draw waits 500 ms, so short runs show no line; after that the line is redrawn at most
// every 200 ms.
constexpr auto kFirstDraw = std::chrono::milliseconds(500);
constexpr auto kRedraw = std::chrono::milliseconds(200);

// Divides by 1024 up to TiB with one decimal: 1536 gives "1.5 KiB", while 800 stays "800 B"; 2^50
// shows as "1024.0 TiB".
QByteArray HumanBytes(double bytes)
{
    const char* units[] = {"B", "KiB", "MiB", "GiB", "TiB"};
    int unit = 0;
    while (bytes >= 1024 && unit < 4) {
        bytes /= 1024;
        ++unit;
    }
    return QByteArray::number(bytes, 'f', unit == 0 ? 0 : 1) + ' ' + units[unit];
}

// 125 seconds gives "2:05".
QByteArray MinutesSeconds(qint64 seconds)
{
    return QByteArray::number(seconds / 60) + ':' +
           QByteArray::number(seconds % 60).rightJustified(2, '0');
}

// How much of the plan is gathered before it is written to a file or a pipe.
constexpr qsizetype kPlanChunk = 1 << 20;

}  // namespace

void AppendPlanRecord(QByteArray& out, const QByteArray& source, const QByteArray& target,
                      PlanForm form, bool terminal)
{
    // Only the Lines form on a terminal goes through PlanLine; NUL fields and lines to a file keep
    // the names' exact bytes.
    if (form == PlanForm::NulFields) {
        out.append(source).append('\0').append(target).append('\0');
    } else if (terminal) {
        out.append(PlanLine(source, target).toUtf8()).append('\n');
    } else {
        out.append(source).append(" -> ").append(target).append('\n');
    }
}

CliObserver::CliObserver(PlanForm plan, bool planToTerminal, bool showProgress)
    : plan_(plan), planToTerminal_(planToTerminal), showProgress_(showProgress)
{
    // A plan for a file or a pipe may be huge: it is gathered and written in large pieces. On a
    // terminal each placement shows as it is made.
    if (plan_ != PlanForm::None && !planToTerminal_)
        planText_.reserve(kPlanChunk + 4096);
}

CliObserver::~CliObserver()
{
    ClearProgress();
    // A run that stopped on an error still shows what it planned before it, above the error.
    if (!planText_.isEmpty())
        std::fwrite(planText_.constData(), 1, size_t(planText_.size()), stdout);
}

// Placed's drawing relies on start_ and nextDraw_, so this must come first.
void CliObserver::Started(qint64 fileCount)
{
    total_ = fileCount;
    start_ = Clock::now();
    nextDraw_ = start_ + kFirstDraw;
}

void CliObserver::Placed(const QByteArray& source, const QByteArray& target, qint64 bytes)
{
    ++done_;
    bytes_ += bytes;
    if (plan_ != PlanForm::None) {
        AppendPlanRecord(planText_, source, target, plan_, planToTerminal_);
        // On a terminal each record is written and flushed at once; otherwise only full chunks go
        // out.
        if (planToTerminal_ || planText_.size() >= kPlanChunk) {
            WritePlan();
            if (std::fflush(stdout) != 0)
                throw OutputError{errno};
        }
    }
    if (showProgress_) {
        const auto now = Clock::now();
        if (now >= nextDraw_) {
            DrawProgress(now);
            nextDraw_ = now + kRedraw;
        }
    }
}

void CliObserver::Summary(const PlanSummary& summary)
{
    summary_ = summary;
}

void CliObserver::NotKept(const QByteArray& target, const QString& text)
{
    ClearProgress();
    const QString line = QStringLiteral("plarion-cli: warning: ") + TerminalText(target) +
                         QStringLiteral(": ") + text + u'\n';
    std::fputs(line.toUtf8().constData(), stderr);
}

void CliObserver::DrawProgress(Clock::time_point now)
{
    // Drawing waits at least 500 ms after start_ and follows an increment of done_, so both
    // seconds and done_ are above zero. For 300 of 1000 files after 6 s: 50 files/s, 700 / 50 = 14
    // s, shown as "0:14 left".
    const double seconds = std::chrono::duration<double>(now - start_).count();
    const double filesPerSecond = done_ / seconds;
    QByteArray line = "\r" + QByteArray::number(done_) + '/' + QByteArray::number(total_) +
                      " files  " + HumanBytes(double(bytes_)) + "  " +
                      HumanBytes(bytes_ / seconds) + "/s";
    if (filesPerSecond > 0)
        line += "  " + MinutesSeconds(qint64((total_ - done_) / filesPerSecond)) + " left";
    line += "\x1b[K";  // clear what a longer earlier line left behind
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    drawn_ = true;
}

void CliObserver::ClearProgress()
{
    if (drawn_) {
        std::fputs("\r\x1b[K", stderr);
        drawn_ = false;
    }
}

void CliObserver::WritePlan()
{
    const size_t size = size_t(planText_.size());
    const size_t written = std::fwrite(planText_.constData(), 1, size, stdout);
    planText_.truncate(0);  // keeps the room for the next piece
    if (written != size)
        throw OutputError{errno};
}

// Must be called for the summary to appear; the destructor writes only leftover plan text.
void CliObserver::Finish()
{
    ClearProgress();
    WritePlan();
    if (summary_) {
        const QByteArray line = SummaryText(*summary_).toUtf8() + '\n';
        // Summary goes to stderr after NUL fields so stdout holds only the records.
        if (plan_ == PlanForm::NulFields)
            std::fputs(line.constData(), stderr);
        else if (std::fwrite(line.constData(), 1, size_t(line.size()), stdout) !=
                 size_t(line.size()))
            throw OutputError{errno};
    }
    if (std::fflush(stdout) != 0)
        throw OutputError{errno};
}
