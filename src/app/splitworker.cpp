#include "app/splitworker.h"

#include "app/progresspace.h"
#include "core/error.h"
#include "core/numbers.h"
#include "core/text.h"
#include "history/journaledsplit.h"
#include "lang/language.h"

#include <QLocale>

namespace {

// Collects the run's progress on the worker and sends it on at most every 100 ms. Per file it
// only counts and reads the clock.
class Reporter final : public SplitObserver {
public:
    // `plan`, where given, hears of every placement and of the summary too.
    Reporter(Worker& worker, SplitObserver* plan) : progress_(worker), plan_(plan) {}

    void Started(qint64 fileCount) override
    {
        progress_.value.files = fileCount;
        progress_.Send();
    }

    void ReadingCaptureDates(qint64 read, qint64) override
    {
        // The reading's start is told at once: it may take most of the run.
        const bool starts = progress_.value.datesRead < 0;
        progress_.value.datesRead = read;
        if (starts)
            progress_.Send();
        else
            progress_.SendWhenDue();
    }

    void Placed(const QByteArray& source, const QByteArray& target, qint64 bytes) override
    {
        if (plan_ != nullptr)
            plan_->Placed(source, target, bytes);
        progress_.value.datesRead = -1;
        ++progress_.value.placed;
        progress_.SetCurrent(source);
        progress_.value.copied = progress_.value.size = 0;
        progress_.SendWhenDue();
    }

    void Copying(const QByteArray& source, qint64 copied, qint64 size) override
    {
        progress_.SetCurrent(source);
        progress_.value.copied = copied;
        progress_.value.size = size;
        progress_.SendWhenDue();
    }

    void Summary(const PlanSummary& summary) override
    {
        if (plan_ != nullptr)
            plan_->Summary(summary);
    }

    void NotKept(const QByteArray&, const QString&) override { ++progress_.value.notKept; }

    SplitProgress Final()
    {
        progress_.value.copied = progress_.value.size = 0;
        progress_.value.datesRead = -1;
        return progress_.Current();
    }

private:
    PacedProgress<SplitProgress> progress_;
    SplitObserver* plan_;
};

// How a run ended, as the worker's Finished carries it.
struct SplitEnd {
    SplitProgress progress;
    bool completed = true;
    QString failure;
};

}  // namespace

namespace {

// While the capture dates are read: "Reading capture dates: 2 of 5".
QString ReadingDatesText(const SplitProgress& progress)
{
    return Translate(QStringLiteral("Reading capture dates: %1 of %2"))
        .arg(progress.datesRead)
        .arg(progress.files);
}

}  // namespace

QString ProgressText(const SplitProgress& progress)
{
    if (progress.files < 0)
        return Translate(QStringLiteral("Splitting: reading the source folder..."));
    if (progress.datesRead >= 0)
        return ReadingDatesText(progress);
    QString text = Translate(QStringLiteral("Splitting: %1 of %2 files placed"))
                       .arg(progress.placed)
                       .arg(qMax<qint64>(progress.files, 0));
    if (!progress.current.isEmpty())
        text += QStringLiteral(" - ") + progress.current;
    if (progress.size > 0) {
        const QLocale english(QLocale::English);
        text += QStringLiteral(" (") +
                Translate(QStringLiteral("%1 of %2"))
                    .arg(english.formattedDataSize(progress.copied, 1,
                                                   QLocale::DataSizeTraditionalFormat),
                         english.formattedDataSize(progress.size, 1,
                                                   QLocale::DataSizeTraditionalFormat)) +
                u')';
    }
    return text;
}

QString OutcomeText(const SplitProgress& progress, bool completed)
{
    if (progress.files < 0)
        return Translate(QStringLiteral("Stopped: no file placed."));
    const QString outcome = completed ? QStringLiteral("Done: %1 of %2 files placed.")
                                      : QStringLiteral("Stopped: %1 of %2 files placed.");
    QString text = Translate(outcome).arg(progress.placed).arg(progress.files);
    if (progress.notKept > 0)
        text +=
            u' ' +
            Translate(QStringLiteral(
                          "%1 of them without extended attributes that the destination refused."))
                .arg(progress.notKept);
    return text;
}

QString PreviewProgressText(const SplitProgress& progress)
{
    if (progress.files < 0)
        return Translate(QStringLiteral("Preview: reading the source folder..."));
    if (progress.datesRead >= 0)
        return ReadingDatesText(progress);
    return Translate(QStringLiteral("Preview: %1 of %2 files planned"))
        .arg(progress.placed)
        .arg(progress.files);
}

SplitWorker::SplitWorker(QObject* parent) : QObject(parent)
{
    connect(&worker_, &Worker::Progress, this,
            [this](const QVariant& progress) { emit Progress(progress.value<SplitProgress>()); });
    connect(&worker_, &Worker::Finished, this, [this](const QVariant& outcome) {
        const auto end = outcome.value<SplitEnd>();
        emit Finished(end.progress, end.completed, end.failure);
    });
}

void SplitWorker::Start(const SplitJob& job)
{
    plan_ = job.request.dryRun ? std::make_unique<PlanRecorder>() : nullptr;
    stop_ = std::stop_source();
    // Said at once: the first count comes when the folder is listed, which takes a second or more
    // for a million files.
    emit Progress(SplitProgress{});
    worker_.Start([this, job, plan = plan_.get(), stop = stop_.get_token()] {
        Reporter reporter(worker_, plan);
        SplitEnd end;
        bool stopped = false;
        try {
            SplitRequest request = job.request;
            if (request.type != SplitType::ByDate)
                request.limit = StrToInt64(job.limitText);
            // Every real run of the window is recorded, so that it can be undone.
            if (request.dryRun)
                SplitFolder(request, &reporter, nullptr, stop);
            else
                SplitWithJournal(request, &reporter, stop);
        } catch (const Stopped&) {
            end.completed = false;
            stopped = true;
        } catch (const std::exception& e) {
            end.completed = false;
            end.failure = ExceptionText(e);
            // A preview names the file at which the run would stop, as the command line does.
            if (const auto* error = dynamic_cast<const Error*>(&e);
                job.request.dryRun && error != nullptr && !error->path().isEmpty())
                end.failure = TerminalText(error->path()) + QStringLiteral(": ") + end.failure;
        }
        end.progress = reporter.Final();
        end.progress.stopped = stopped;
        return QVariant::fromValue(end);
    });
}
