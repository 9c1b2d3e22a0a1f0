/*
 * The handler only stores the signal number in a flag for ordinary code to poll, so no shutdown
 * work runs in signal context.
 */
#include "platform/core/QuitSignal.h"

#include <csignal>

namespace tether {
namespace {

volatile std::sig_atomic_t gSignal = 0;

void OnQuitSignal(int signal) {
    gSignal = signal;
    std::signal(signal, SIG_DFL);  // the next one is not caught
}

}  // namespace

void InstallQuitSignalHandlers() {
    struct sigaction action = {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    // Restartable system calls resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

int QuitSignalReceived() {
    return gSignal;
}

}  // namespace tether
