// The simulated card's cost per driver call: one register read, and WaitForIRQ with interrupts
// already pending or from a storm of pin edges (the bare-loop rate of an interrupt wait thread).
// Each on a private card and on a card shared through a file (ZARVIK_SIM_STATE), side by side.

#include "RegisterMap.h"
#include "SimControl.h"
#include "Zarvik.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// A fresh card, private (0) or in a shared file (1), as the benchmark's argument says.
void FreshCard(const benchmark::State& state) {
    static const std::string path = "/tmp/zarvik-sim-bench-" + std::to_string(getpid());
    std::remove(path.c_str());
    if (state.range(0))
        setenv("ZARVIK_SIM_STATE", path.c_str(), 1);
    else
        unsetenv("ZARVIK_SIM_STATE");
    ZarvikSim::Reset();
    std::remove(path.c_str()); // the mapping stays
}

void PortBlockRead(benchmark::State& state) {
    FreshCard(state);
    RelOutPortB(0, Reg::PortConfig, 0x90);
    for (auto _ : state)
        benchmark::DoNotOptimize(RelInPortL(0, Reg::PortBlock));
}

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
    FreshCard(state);
    StartTrain(125, 125);
    for (auto _ : state)
        benchmark::DoNotOptimize(RelInPortL(0, Reg::PortBlock));
}

void PortWrite(benchmark::State& state) {
    FreshCard(state);
    RelOutPortB(0, Reg::PortConfig, 0x80);
    uint8_t value = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(RelOutPortB(0, Reg::PortB, ++value));
}

void WaitForPendingInterrupt(benchmark::State& state) {
    FreshCard(state);
    ZarvikSim::RaiseInterrupts(0, uint64_t(1) << 40);
    for (auto _ : state)
        benchmark::DoNotOptimize(WaitForIRQ(0));
}

// An interrupt storm: a 62.5 MHz train with bit 0's event enabled always has one pending.
void WaitForStormInterrupt(benchmark::State& state) {
    FreshCard(state);
    StartTrain(1, 1);
    RelOutPortB(0, Reg::BitReg(0, Reg::BitEventCfg), Reg::BitEventEnable);
    for (auto _ : state)
        benchmark::DoNotOptimize(WaitForIRQ(0));
}

} // namespace

BENCHMARK(PortBlockRead)->ArgName("shared")->Arg(0)->Arg(1);
BENCHMARK(PortBlockReadWithPulseTrain)->ArgName("shared")->Arg(0)->Arg(1);
BENCHMARK(PortWrite)->ArgName("shared")->Arg(0)->Arg(1);
BENCHMARK(WaitForPendingInterrupt)->ArgName("shared")->Arg(0)->Arg(1);
BENCHMARK(WaitForStormInterrupt)->ArgName("shared")->Arg(0)->Arg(1);

BENCHMARK_MAIN();
