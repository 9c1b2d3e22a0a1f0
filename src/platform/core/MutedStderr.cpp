/*
 * Swaps descriptor 2 for /dev/null and keeps a duplicate in saved_ for the destructor to restore;
 * -1 means there is nothing to undo.
 */
#include "platform/core/MutedStderr.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace tether {

MutedStderr::MutedStderr(bool mute) {
    if (!mute) return;
    std::fflush(stderr);
    saved_ = ::dup(STDERR_FILENO);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ < 0 || null < 0 || ::dup2(null, STDERR_FILENO) < 0) {
        if (saved_ >= 0) ::close(saved_);
        saved_ = -1;
    }
    if (null >= 0) ::close(null);
}

MutedStderr::~MutedStderr() {
    if (saved_ < 0) return;
    // Text buffered while muted must drain before the descriptor is restored.
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
}

}  // namespace tether
