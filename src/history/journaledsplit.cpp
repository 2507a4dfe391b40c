#include "history/journaledsplit.h"

#include "core/error.h"
#include "history/runstore.h"
#include "platform/journalfiles.h"
#include "platform/process.h"

void SplitWithJournal(const SplitRequest& request, SplitObserver* observer, std::stop_token stop)
{
    RecordedRequest recorded{request};
    recorded.startNs = platform::NowNs();
    // The undo may run from any folder, so the journal keeps absolute paths without "." or ".."
    // levels (it holds no others); the run takes them too, so that each placement's record names
    // the file it places.
    recorded.source = platform::PlainAbsolutePath(request.source);
    recorded.destination = platform::PlainAbsolutePath(request.destination);
    // An undo that makes the source folder again gives it back its permissions.
    platform::FileState folder;
    try {
        if (platform::LookUpState(recorded.source, true, folder) && folder.folder)
            recorded.sourceMode = folder.mode;
    } catch (const Error&) {
        // The run itself tells what is wrong with the source.
    }
    const std::unique_ptr<JournalWriter> journal = StartJournalWriter(recorded);
    try {
        SplitFolder(recorded, observer, journal.get(), std::move(stop));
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
