/*
 * Runs Execute on a std::thread, records its handle first and sets finished_ under endMutex_
 * afterwards, so a timed WaitFor on the condition variable cannot miss the end; the untimed
 * WaitFor joins instead, skipping a self-join.
 */
#include "Thread.h"

TThread::~TThread() {
    Terminate();
    WaitFor();
}

void TThread::Start() {
    thread_ = std::thread([this] {
        handle_ = CurrentThreadHandle();
        Execute();
        const std::lock_guard lock(endMutex_);
        finished_ = true;
        ended_.notify_all();
    });
}

bool TThread::WaitFor(std::chrono::milliseconds timeout) {
    if (!thread_.joinable())
        return true;
    std::unique_lock lock(endMutex_);
    return ended_.wait_for(lock, timeout, [this] { return finished_.load(); });
}

void TThread::WaitFor() {
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
        thread_.join();
}
