#pragma once

#include <atomic>
#include <cstdint>

// The selected card, -1 for none. The interrupt wait thread reads it too.
extern std::atomic<int32_t> CardNum;
