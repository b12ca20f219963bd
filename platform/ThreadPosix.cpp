#include "Thread.h"

#include <sys/resource.h>
#include <unistd.h>

namespace {
// One Windows priority step is five nice levels: the lowest (-2) is nice 10.
constexpr int NicePerStep = 5;
} // namespace

TThreadHandle CurrentThreadHandle() {
    return gettid();
}

bool SetThreadPriority(TThreadHandle thread, int priority) {
    return setpriority(PRIO_PROCESS, id_t(thread), -priority * NicePerStep) == 0;
}

int GetThreadPriority(TThreadHandle thread) {
    return -getpriority(PRIO_PROCESS, id_t(thread)) / NicePerStep;
}
