#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

using TThreadHandle = pid_t; // the kernel's id of a thread

// A thread object that runs Execute on a thread of its own from its creation on. Destroying it
// requests the stop and waits for the end. A derived class whose Execute uses the derived
// object's members must do so in its own destructor (Terminate, then WaitFor), before those
// members go.
class TThread {
public:
    virtual ~TThread();
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;

    // Creates a thread object of kind T, already running.
    template <class T, class... Args> static T* CreateRunning(Args&&... args) {
        auto thread = std::make_unique<T>(std::forward<Args>(args)...);
        thread->Start();
        return thread.release();
    }

    void Terminate() { terminated_ = true; }
    bool Terminated() const { return terminated_; }
    // The stop request, for waits that end when it is set.
    const std::atomic<bool>& TerminatedFlag() const { return terminated_; }
    bool Finished() const { return finished_; }
    // Waits without a time limit until Execute has returned.
    void WaitFor();
    // Waits at most `timeout` for Execute to return; true when it has.
    bool WaitFor(std::chrono::milliseconds timeout);
    // Valid once Execute runs.
    TThreadHandle Handle() const { return handle_; }

protected:
    TThread() = default;
    virtual void Execute() = 0;

private:
    void Start();

    std::thread thread_;
    std::mutex endMutex_;
    std::condition_variable ended_;
    std::atomic<bool> terminated_{false};
    std::atomic<bool> finished_{false};
    std::atomic<TThreadHandle> handle_{0};
};
