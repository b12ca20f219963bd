#pragma once

#include <cstdint>

// The calling thread's last error code. On Windows it is kernel32's own, declared as <windows.h>
// declares it, so that both can be included together. Elsewhere both the application and the
// driver library link the one shared library that holds it, so they see the same thread-local
// value.
#if defined(_WIN32)
#include <winerror.h>

extern "C" {
__declspec(dllimport) unsigned long __stdcall GetLastError(void);
__declspec(dllimport) void __stdcall SetLastError(unsigned long code);
}
#else
extern "C" {
uint32_t GetLastError(void);
void SetLastError(uint32_t code);
}

constexpr uint32_t ERROR_FILE_NOT_FOUND = 2;
constexpr uint32_t ERROR_INVALID_PARAMETER = 87;
constexpr uint32_t ERROR_OPERATION_ABORTED = 995;
#endif
