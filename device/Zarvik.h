#pragma once

// The driver library's ten operations, bound when the program loads. Cards are numbered from 0;
// registers are addressed by byte offset from the card's base.

#include <cstdint>

#if defined(_WIN32)
#define ZARVIK_API __stdcall
#else
#define ZARVIK_API
#endif

extern "C" {
int32_t ZARVIK_API GetNumCards(void);
// Nonzero: deviceId, name and nameSize (in: buffer size; out: name length + 1) stored.
// Zero: failure, code from GetLastError.
int32_t ZARVIK_API QueryCardInfo(int32_t card, uint32_t* deviceId, void* reserved,
                                 uint32_t* nameSize, char* name);
uint8_t ZARVIK_API RelInPortB(int32_t card, uint32_t offset);
int32_t ZARVIK_API RelOutPortB(int32_t card, uint32_t offset, uint8_t value);
uint16_t ZARVIK_API RelInPort(int32_t card, uint32_t offset);
int32_t ZARVIK_API RelOutPort(int32_t card, uint32_t offset, uint16_t value);
uint32_t ZARVIK_API RelInPortL(int32_t card, uint32_t offset);
int32_t ZARVIK_API RelOutPortL(int32_t card, uint32_t offset, uint32_t value);
// Blocks. Nonzero: one interrupt; zero: the wait ended otherwise, reason from GetLastError.
int32_t ZARVIK_API WaitForIRQ(int32_t card);
int32_t ZARVIK_API AbortRequest(int32_t card);
}
