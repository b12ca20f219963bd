/*
 * Implements the stop signal on POSIX with a self-pipe: the SIGINT and SIGTERM handler sets a flag
 * and writes a byte to a non-blocking pipe, Wake writes the same byte, and WaitMilliseconds polls
 * the read end and drains it. The descriptors and the saved previous actions live at file scope,
 * not in the object. The destructor puts the previous actions back before it closes the pipe.
 */
#include "StopSignal.h"

#include <atomic>
#include <csignal>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

// Only what a signal handler may touch: a lock-free flag and a pipe's write end.
std::atomic<bool> signalled{false};
std::atomic<int> wakeFd{-1};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

int readFd = -1;
struct sigaction previousInt {};
struct sigaction previousTerm {};

void WriteWakeByte() {
    const int fd = wakeFd.load();
    if (fd >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = write(fd, &byte, 1); // a full pipe wakes anyway
    }
}

void OnSignal(int) {
    signalled = true;
    WriteWakeByte();
}

} // namespace

TStopSignal::TStopSignal() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error("no pipe for the stop signal");
    readFd = fds[0];
    wakeFd = fds[1];
    signalled = false;
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &previousInt);
    sigaction(SIGTERM, &action, &previousTerm);
}

TStopSignal::~TStopSignal() {
    sigaction(SIGINT, &previousInt, nullptr);
    sigaction(SIGTERM, &previousTerm, nullptr);
    // Swapping in -1 before closing means a handler that fires during teardown finds no descriptor
    // and writes nothing.
    close(wakeFd.exchange(-1));
    close(readFd);
    readFd = -1;
}

void TStopSignal::Wake() {
    WriteWakeByte();
}

void TStopSignal::WaitMilliseconds(int milliseconds) {
    pollfd wait{readFd, POLLIN, 0};
    if (poll(&wait, 1, milliseconds) > 0) {
        char bytes[64];
        // Reads until the non-blocking read fails, so several wakes before one wait end only that
        // wait.
        while (read(readFd, bytes, sizeof bytes) > 0) {
        }
    }
}

bool TStopSignal::Signalled() const {
    return signalled;
}

void RaiseStopSignal() {
    std::raise(SIGINT);
}

uintptr_t StopSignalHandling() {
    struct sigaction current {};
    sigaction(SIGINT, nullptr, &current);
    return reinterpret_cast<uintptr_t>(current.sa_handler);
}
