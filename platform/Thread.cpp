#include "Thread.h"

#include <unistd.h>

TThread::~TThread() {
    Terminate();
    WaitFor();
}

void TThread::Start() {
    thread_ = std::thread([this] {
        handle_ = gettid();
        Execute();
        finished_ = true;
    });
}

void TThread::WaitFor() {
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
        thread_.join();
}
