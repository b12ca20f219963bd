// The simulated card's cost per driver call: one register read, and WaitForIRQ with interrupts
// already pending (the bare-loop rate of an interrupt wait thread).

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

void PortBlockReadWithPulseTrain(benchmark::State& state) {
    ZarvikSim::Reset();
    RelOutPortB(0, Reg::PortConfig, 0x90);
    RelOutPortB(0, Reg::BitReg(8, Reg::BitOutCtl),
                Reg::OutCtl::HighGoing | Reg::OutCtl::Continuous);
    RelOutPort(0, Reg::BitReg(8, Reg::BitActiveTime), 125);
    RelOutPort(0, Reg::BitReg(8, Reg::BitInactiveTime), 125);
    RelOutPortL(0, Reg::PulseStart, Reg::PulseStartMask(8));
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

} // namespace

BENCHMARK_MAIN();
