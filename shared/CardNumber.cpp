/*
 * Defines the shared selected-card number, starting at card 0; it is atomic because another thread
 * reads it.
 */
#include "CardNumber.h"

std::atomic<int32_t> CardNum{0};
