// The simulated card's cost per driver call: one register read, and WaitForIRQ with interrupts
// already pending or from a storm of pin edges (the bare-loop rate of an interrupt wait thread).

#include "RegisterMap.h"
#include "SimControl.h"
#include "Zarvik.h"

#include <benchmark/benchmark.h>

namespace {

void PortBlockRead(benchmark::State& state) {
    ZarvikSim::Reset();
    RelOutPortB(0, Reg::PortConfig, 0x90);
    for (auto _ : state)
        benchmark::DoNotOptimize(RelInPortL(0, Reg::PortBlock));
}
BENCHMARK(PortBlockRead);

// A continuous train on bit 8, measured on bit 0 through the loopback.
void StartTrain(uint16_t activeTicks, uint16_t inactiveTicks) {
    RelOutPortB(0, Reg::PortConfig, 0x90);
    RelOutPortB(0, Reg::BitReg(8, Reg::BitOutCtl),
                Reg::OutCtl::HighGoing | Reg::OutCtl::Continuous);
    RelOutPort(0, Reg::BitReg(8, Reg::BitActiveTime), activeTicks);
    RelOutPort(0, Reg::BitReg(8, Reg::BitInactiveTime), inactiveTicks);
    RelOutPortL(0, Reg::PulseStart, Reg::PulseStartMask(8));
}

void PortBlockReadWithPulseTrain(benchmark::State& state) {
    ZarvikSim::Reset();
    StartTrain(125, 125);
    for (auto _ : state)
        benchmark::DoNotOptimize(RelInPortL(0, Reg::PortBlock));
}
BENCHMARK(PortBlockReadWithPulseTrain);

void WaitForPendingInterrupt(benchmark::State& state) {
    ZarvikSim::Reset();
    ZarvikSim::RaiseInterrupts(0, uint64_t(1) << 40);
    for (auto _ : state)
        benchmark::DoNotOptimize(WaitForIRQ(0));
}
BENCHMARK(WaitForPendingInterrupt);

// An interrupt storm: a 62.5 MHz train with bit 0's event enabled always has one pending.
void WaitForStormInterrupt(benchmark::State& state) {
    ZarvikSim::Reset();
    StartTrain(1, 1);
    RelOutPortB(0, Reg::BitReg(0, Reg::BitEventCfg), Reg::BitEventEnable);
    for (auto _ : state)
        benchmark::DoNotOptimize(WaitForIRQ(0));
}
BENCHMARK(WaitForStormInterrupt);

} // namespace

BENCHMARK_MAIN();
