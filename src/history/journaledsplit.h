#pragma once

// A real split with its journal, as every front end runs it.

#include "split/engine.h"

// Starts the run's journal, runs the split with it and closes the journal with the run's outcome.
// A journal that cannot be made stops the run before anything is placed; a run stopped through
// `stop` is closed as stopped, and can be undone like any other. Throws what the split throws; or
// Error when the journal cannot be closed after a run that was done.
void SplitWithJournal(const SplitRequest& request, SplitObserver* observer,
                      std::stop_token stop = {});
