#include "platform/stopsignal.h"

#include <pthread.h>
#include <signal.h>

#include <thread>
#include <utility>

namespace platform {

void OnStopSignal(std::function<void()> stop)
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // Blocked here and so in every thread started from now on, the signals wait for sigwait:
    // what the stop does then runs on an ordinary thread, not in a signal handler.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::thread([signals, stop = std::move(stop)] {
        int signal = 0;
        sigwait(&signals, &signal);
        stop();
        sigwait(&signals, &signal);
        // The second one ends the process as it would have without us.
        struct sigaction action {};
        action.sa_handler = SIG_DFL;
        sigaction(signal, &action, nullptr);
        pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
        raise(signal);
    }).detach();
}

}  // namespace platform
