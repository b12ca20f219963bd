/*
 * PrivateSync does CardSync's turn-taking inside one process with a mutex and a condition
 * variable. Sleep waits on the mutex that lock() already holds, and it gives ownership back
 * unchanged, so the caller's lock_guard still does the unlocking.
 */
#include "CardSync.h"

#include <condition_variable>
#include <mutex>

namespace ZarvikSim {
namespace {

class PrivateSync final : public CardSync {
public:
    void lock() override { mutex_.lock(); }
    void unlock() override { mutex_.unlock(); }
    void Sleep(std::optional<TimePoint> until) override {
        // adopt_lock wraps the mutex the caller already locked; locking it again would deadlock.
        std::unique_lock held(mutex_, std::adopt_lock);
        if (until)
            wake_.wait_until(held, *until);
        else
            wake_.wait(held);
        // Without release the unique_lock would unlock on return, and the caller's own unlock
        // would then unlock a second time.
        held.release(); // the caller still holds the lock
    }
    void WakeAll() override { wake_.notify_all(); }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
};

} // namespace

std::unique_ptr<CardSync> MakePrivateSync() {
    return std::make_unique<PrivateSync>();
}

} // namespace ZarvikSim
