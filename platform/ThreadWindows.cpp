#include "Thread.h"

#include <windows.h>

namespace {

// The thread's handle for one call, closed again after it.
class ThreadAccess {
public:
    ThreadAccess(TThreadHandle thread, DWORD rights)
        : handle_(OpenThread(rights, FALSE, DWORD(thread))) {}
    ~ThreadAccess() {
        if (handle_)
            CloseHandle(handle_);
    }
    ThreadAccess(const ThreadAccess&) = delete;
    ThreadAccess& operator=(const ThreadAccess&) = delete;
    HANDLE Handle() const { return handle_; }

private:
    HANDLE handle_;
};

} // namespace

TThreadHandle CurrentThreadHandle() {
    return TThreadHandle(GetCurrentThreadId());
}

// The full access rights rather than the limited ones, which Windows accepts here but Wine does
// not; our own process's threads grant either.
bool SetThreadPriority(TThreadHandle thread, int priority) {
    const ThreadAccess access(thread, THREAD_SET_INFORMATION);
    return access.Handle() && ::SetThreadPriority(access.Handle(), priority);
}

int GetThreadPriority(TThreadHandle thread) {
    const ThreadAccess access(thread, THREAD_QUERY_INFORMATION);
    const int priority = access.Handle() ? ::GetThreadPriority(access.Handle()) : 0;
    return priority == THREAD_PRIORITY_ERROR_RETURN ? 0 : priority;
}
