/*
 * Checks the register arithmetic against fixed numbers: bit block addresses, pulse start masks,
 * the port configuration word and tick conversions.
 */
#include "RegisterMap.h"

#include <gtest/gtest.h>

namespace {

TEST(RegisterMap, BitBlockAddresses) {
    // Bit blocks are 100h apart and start at 100h, so bit 23's event config is at 100h × 24 + 4 =
    // 1804h.
    EXPECT_EQ(Reg::BitReg(0, Reg::BitEventCfg), 0x104u);
    EXPECT_EQ(Reg::BitReg(0, Reg::BitCount), 0x108u);
    EXPECT_EQ(Reg::BitReg(23, Reg::BitEventCfg), 0x1804u);
    EXPECT_EQ(Reg::BitReg(23, Reg::BitCount), 0x1808u);
    EXPECT_EQ(Reg::BitReg(8, Reg::BitOutCtl), 0x910u);
    EXPECT_EQ(Reg::BitReg(7, Reg::BitPeriod), 0x840u);
}

TEST(RegisterMap, PulseStartMasks) {
    EXPECT_EQ(Reg::PulseStartMask(8), 0x00000100u);
    EXPECT_EQ(Reg::PulseStartMask(15), 0x00008000u);
}

TEST(RegisterMap, ConfigurationWordFromDirections) {
    using namespace Reg::Config;
    // Worked from these cases: the first flag adds 10h, the third adds 01h, and the second and
    // fourth together add 0Ah, all on top of 80h.
    EXPECT_EQ(Compose(false, false, false, false), 0x80);
    EXPECT_EQ(Compose(true, true, true, true), 0x9B);
    EXPECT_EQ(Compose(true, false, false, false), 0x90);
    EXPECT_EQ(Compose(false, true, true, true), 0x8B);
    EXPECT_EQ(Compose(false, false, true, false), 0x81);

    // 92h: ports A and B inputs, both halves of port C outputs.
    EXPECT_TRUE(IsInput(0x92, 0));
    EXPECT_TRUE(IsInput(0x92, 15));
    EXPECT_FALSE(IsInput(0x92, 16));
    EXPECT_FALSE(IsInput(0x92, 23));
    EXPECT_TRUE(IsInput(0x81, 19));
    EXPECT_FALSE(IsInput(0x81, 20));
}

TEST(RegisterMap, TickConversions) {
    // TicksPerSecond is 125 million here, so 125 ticks make one microsecond.
    EXPECT_EQ(TicksPerSecond / 125, 1e6);
    EXPECT_EQ(125 / TicksPerSecond, 1e-6);
}

} // namespace
