#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

// The system's id of a thread: the kernel's thread id (on Windows, the thread id, from which the
// calls below open the thread's handle for the moment they need it).
using TThreadHandle = intptr_t;

// A thread object that runs Execute on a thread of its own from its creation on. Destroying it
// requests the stop and waits for the end. A derived class whose Execute uses the derived
// object's members must do so in its own destructor (Terminate, then WaitFor), before those
// members go.
class TThread {
public:
    virtual ~TThread();
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;

    // Creates a thread object of kind T, already running. Throws std::system_error when the
    // system cannot start the thread.
    template <class T, class... Args> static std::unique_ptr<T> CreateRunning(Args&&... args) {
        auto thread = std::make_unique<T>(std::forward<Args>(args)...);
        thread->Start();
        return thread;
    }

    // Requests the stop; it wakes every wait that was given StopToken().
    void Terminate() { stop_.request_stop(); }
    bool Terminated() const { return stop_.stop_requested(); }
    std::stop_token StopToken() const { return stop_.get_token(); }
    bool Finished() const { return finished_; }
    // Waits without a time limit until Execute has returned.
    void WaitFor();
    // Waits at most `timeout` for Execute to return; true when it has, or never started.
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
    std::stop_source stop_;
    std::atomic<bool> finished_{false};
    std::atomic<TThreadHandle> handle_{0};
};

// The calling thread's id, as Handle() gives it.
TThreadHandle CurrentThreadHandle();
// A thread's scheduling priority, in the system's thread priority steps (0 normal, negative
// lower). Lower priorities make the thread nicer; raising one above normal needs privileges.
bool SetThreadPriority(TThreadHandle thread, int priority);
// The priority as the system holds it now, or 0 where it cannot tell.
int GetThreadPriority(TThreadHandle thread);
