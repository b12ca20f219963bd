#pragma once

// The simulated card as a test fixture: a fresh card set for each test, its trace kept in memory.
//   SimCard sim;
//   sim.withCards({{"Bench", 0x0E57}}).manualClock().portConfig(0x80);

#include "RegisterMap.h"
#include "SimControl.h"
#include "Zarvik.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class SimCard {
public:
    SimCard() {
        ZarvikSim::Reset();
        ZarvikSim::KeepTrace(true);
    }
    ~SimCard() { ZarvikSim::Reset(); }
    SimCard(const SimCard&) = delete;
    SimCard& operator=(const SimCard&) = delete;

    SimCard& withCards(std::vector<ZarvikSim::CardSpec> cards) {
        ZarvikSim::ConfigureCards(std::move(cards));
        return *this;
    }
    // The default cards, with these faults of their pins and cable.
    SimCard& withFaults(const ZarvikSim::CardFaults& faults) {
        auto cards = ZarvikSim::DefaultCards();
        for (auto& card : cards)
            card.faults = faults;
        return withCards(std::move(cards));
    }
    SimCard& manualClock() {
        ZarvikSim::UseManualClock(true);
        return *this;
    }
    // Sets the port block as the card would read it, without a trace line.
    SimCard& portConfig(uint8_t config, int card = 0) {
        ZarvikSim::Poke(card, 3, config);
        return *this;
    }
    SimCard& poke(uint32_t offset, uint8_t value, int card = 0) {
        ZarvikSim::Poke(card, offset, value);
        return *this;
    }
    // Makes a measurement register of bit 0..7 read `value`.
    SimCard& measured(int bit, uint32_t reg, uint32_t value, int card = 0) {
        ZarvikSim::SetMeasurement(card, bit, reg, value);
        return *this;
    }
    SimCard& drivePin(int bit, bool level, int card = 0) {
        ZarvikSim::DrivePin(card, bit, level);
        return *this;
    }
    // Makes port B an output (PortConfig 99h) and starts a continuous high-going train on one of
    // its bits, as the pulse output window does; through the loopback it arrives on bit - 8.
    SimCard& continuousTrain(uint32_t bit, uint16_t activeTicks, uint16_t inactiveTicks,
                             int card = 0) {
        RelOutPortB(card, Reg::PortConfig, 0x99);
        RelOutPortB(card, Reg::BitReg(bit, Reg::BitOutCtl),
                    Reg::OutCtl::HighGoing | Reg::OutCtl::Continuous);
        RelOutPort(card, Reg::BitReg(bit, Reg::BitActiveTime), activeTicks);
        RelOutPort(card, Reg::BitReg(bit, Reg::BitInactiveTime), inactiveTicks);
        RelOutPortL(card, Reg::PulseStart, Reg::PulseStartMask(bit));
        return *this;
    }
    void advance(int64_t ticks) { ZarvikSim::AdvanceClock(ticks); }
    // The driver calls since the last look.
    std::vector<std::string> trace() { return ZarvikSim::TakeTrace(); }
};

// A trace line of card 0 as the simulated card writes it.
inline std::string TraceLine(const char* call, uint32_t offset, uint32_t value, int digits) {
    char text[64];
    std::snprintf(text, sizeof text, "%s 0 0x%04X 0x%0*X", call, offset, digits, value);
    return text;
}
