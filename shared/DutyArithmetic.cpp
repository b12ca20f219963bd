/*
 * Thin wrappers that hand the period and duty arithmetic to the unsigned, extended-precision
 * helpers of ExtendedRounding.h.
 */
#include "DutyArithmetic.h"

#include "ExtendedRounding.h"

int32_t DutyPosition(int32_t period, double dutyRatio) {
    return int32_t(RoundProductHalfEven(dutyRatio, uint32_t(period)));
}

int32_t DutyStep(int32_t period) {
    return int32_t(RoundQuotientHalfEven(uint32_t(period), 10));
}

double DutyShare(int32_t position, int32_t min, int32_t max) {
    // Position 5 with min 0 and max 8 gives 5 / 10 = 0.5.
    return position / (double(max) - double(min) + 2);
}

uint16_t InactiveTicks(int32_t period, uint16_t activeTicks) {
    return uint16_t(uint32_t(period) - activeTicks);
}
