/*
 * Keeps one error code per thread, zero until that thread sets one.
 */
#include "LastError.h"

namespace {
thread_local uint32_t lastError = 0;
}

extern "C" uint32_t GetLastError(void) {
    return lastError;
}

extern "C" void SetLastError(uint32_t code) {
    lastError = code;
}
