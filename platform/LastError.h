#pragma once

#include <cstdint>

// The calling thread's last error code. Both the application and the driver library link the one
// shared library that holds it, so they see the same thread-local value.
extern "C" {
uint32_t GetLastError(void);
void SetLastError(uint32_t code);
}

constexpr uint32_t ERROR_FILE_NOT_FOUND = 2;
constexpr uint32_t ERROR_INVALID_PARAMETER = 87;
constexpr uint32_t ERROR_OPERATION_ABORTED = 995;
