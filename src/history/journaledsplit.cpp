#include "history/journaledsplit.h"

#include "core/error.h"
#include "history/runstore.h"
#include "platform/journalfiles.h"

void SplitWithJournal(SplitType type, const QByteArray& source, const QByteArray& destination,
                      qint64 limit, const SplitSettings& settings, SplitObserver* observer)
{
    RunSettings recorded;
    recorded.startNs = platform::NowNs();
    recorded.mode = settings.SplitMode;
    recorded.type = type;
    recorded.limit = limit;
    recorded.dateKind = settings.dateKind;
    recorded.dateFormat = settings.DateFolderFormat;
    recorded.source = source;
    recorded.destination = destination;
    const std::unique_ptr<RunJournal> journal = StartRunJournal(recorded);
    try {
        SplitFolder(type, source, destination, limit, settings, observer, journal.get());
    } catch (const std::exception& e) {
        try {
            journal->Finish(false, ExceptionText(e));
        } catch (const Error&) {
            // The run's own failure is the one to tell; the journal reads as interrupted.
        }
        throw;
    }
    journal->Finish(true, {});
}
