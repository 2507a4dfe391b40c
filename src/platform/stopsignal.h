#pragma once

// The signals that ask a program to stop, Ctrl+C's SIGINT and SIGTERM, turned into a call.

#include <functional>

namespace platform {

// From now on the first SIGINT or SIGTERM does not end the process: `stop` is called once, on a
// thread of its own; a second one ends the process as the signal would. Call it before the
// process starts any other thread: every thread started later leaves the signals to that one.
void OnStopSignal(std::function<void()> stop);

}  // namespace platform
