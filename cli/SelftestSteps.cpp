#include "SelftestSteps.h"

#include "CardOperations.h"
#include "CardTable.h"
#include "CliError.h"
#include "ReadoutTexts.h"
#include "RegisterMap.h"
#include "StopSignal.h"
#include "WinApi.h"
#include "Zarvik.h"

#include <QStringList>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;
using TClock = TStopSignal::TClock;

// Port A and port C low read what port B and port C high drive.
constexpr uint8_t TestConfig = Reg::Config::Compose(true, false, true, false);
constexpr uint32_t AllPulseOutputs = 0xFF00;

struct TTiming {
    uint16_t Active;
    uint16_t Inactive;
};
// The shortest period, a short pulse in a middle one, and the longest sides the card holds.
constexpr TTiming Trains[] = {{1, 1}, {1, 124}, {65535, 65535}};
// Two of the longest periods and then some: the last complete cycle is one of the new train's.
constexpr auto TrainSettle = 3ms;

constexpr TTiming BurstTiming{125, 125};
constexpr int BurstPulses = 5;
// Well past the burst's end on the card (its 5 cycles last 10 µs).
constexpr auto BurstSettle = 1ms;
constexpr int Reg28Rises = 3;
// How often an abort is repeated until the wait that must end has begun.
constexpr auto AbortRetry = 1ms;
// Far beyond any backlog the card can hold: an interrupt storm (a train that does not stop, or
// another program's) ends the count there.
constexpr uint64_t MostInterruptsTaken = 1 << 16;

void Pause(TStopSignal& stop, TClock::duration time) {
    const auto until = TClock::now() + time;
    while (!stop.Signalled() && TClock::now() < until)
        stop.Wait(until);
    if (stop.Signalled())
        throw TSelftestInterrupted{};
}

// One pattern of the levels step: bit n is wire n's output level.
TLevelSample WritePattern(uint16_t pattern) {
    RelOutPortB(CardNum, Reg::PortB, uint8_t(pattern));
    RelOutPortB(CardNum, Reg::PortC, uint8_t((pattern >> 8) << 4));
    const TPortBytes ports = ReadPortBlock();
    return {pattern, uint16_t(ports[Reg::PortB] | (ports[Reg::PortC] >> 4) << 8),
            uint16_t(ports[Reg::PortA] | (ports[Reg::PortC] & 0x0F) << 8)};
}

// Keeps the first thing found wrong on a bit.
void Keep(TBitFindings& findings, int bit, const QString& finding) {
    QString& kept = findings[bit];
    if (kept.isEmpty())
        kept = finding;
}

// Takes the interrupts that the card holds and returns how many; counting what the card latched
// keeps the count exact however late any thread runs. A wait returns at once while an interrupt is
// pending, and the first one that finds none is ended by an abort. An abort requested before that
// wait begins is lost, so it is repeated.
uint64_t TakePendingInterrupts(TStopSignal& stop) {
    std::atomic<bool> waiting{false};
    const std::jthread aborter([&waiting](const std::stop_token& taken) {
        while (!taken.stop_requested()) {
            if (waiting)
                AbortRequest(CardNum);
            std::this_thread::sleep_for(AbortRetry);
        }
    });
    uint64_t count = 0;
    while (count < MostInterruptsTaken) {
        if (stop.Signalled())
            throw TSelftestInterrupted{};
        waiting = true;
        const int32_t result = WaitForIRQ(CardNum);
        waiting = false;
        if (result == 0) {
            const uint32_t error = GetLastError();
            if (error != ERROR_OPERATION_ABORTED)
                throw CardError(
                    QStringLiteral("waiting for interrupts failed: %1").arg(WaitEndText(error)));
            break;
        }
        ++count;
    }
    return count;
}

void WriteBitEvent(int bit, uint8_t eventCfg, uint8_t count) {
    RelOutPortB(CardNum, Reg::BitReg(uint32_t(bit), Reg::BitEventCfg), eventCfg);
    RelOutPortB(CardNum, Reg::BitReg(uint32_t(bit), Reg::BitCount), count);
}

} // namespace

void QuietCard() {
    StopPulses(AllPulseOutputs);
    WriteBitEvents(0, 0);
    RelOutPortB(CardNum, Reg::Reg28, 0x00);
}

TStepResult TestLevels(TStopSignal& stop) {
    RelOutPortB(CardNum, Reg::PortConfig, TestConfig);
    std::vector<TLevelSample> samples;
    for (const uint16_t pattern : LevelPatterns()) {
        if (stop.Signalled())
            throw TSelftestInterrupted{};
        samples.push_back(WritePattern(pattern));
    }
    return {QStringLiteral("levels"),
            QStringLiteral("walking ones, walking zeros, 00h, FFh, 55h and AAh from bits 8-15 "
                           "and 20-23 through the cable to bits 0-7 and 16-19"),
            DiagnoseLevels(samples), std::nullopt};
}

std::vector<int> BitsToTime(const TStepResult& levels) {
    std::vector<int> bits;
    for (int wire = 0; wire < Reg::MeasuredBits; ++wire) {
        const auto passes = [&](int bit) {
            const auto found = levels.Findings.find(bit);
            return found != levels.Findings.end() && found->second.isEmpty();
        };
        if (passes(Wires[wire].Output) && passes(Wires[wire].Input))
            bits.push_back(Wires[wire].Input);
    }
    return bits;
}

TStepResult TestTiming(TStopSignal& stop, const std::vector<int>& bits) {
    TBitFindings findings;
    QStringList timings;
    for (const TTiming& train : Trains) {
        timings << QStringLiteral("%1/%2").arg(train.Active).arg(train.Inactive);
        for (int bit = Reg::FirstPulseOutputBit;
             bit < Reg::FirstPulseOutputBit + Reg::PulseOutputBits; ++bit)
            SendPulse(bit, ContinuousPulses, true, train.Active, train.Inactive, true);
        RelOutPortL(CardNum, Reg::PulseStart, AllPulseOutputs); // all at once, in step
        Pause(stop, TrainSettle);
        for (const int bit : bits)
            Keep(findings, bit,
                 DiagnoseTrain({train.Active, train.Inactive, ReadBitMeasurement(bit, true)}));
    }
    StopPulses(AllPulseOutputs);
    return {QStringLiteral("timing"),
            QStringLiteral("continuous trains on bits 8-15 of %1 ticks high/low, measured on "
                           "bits 0-7")
                .arg(timings.join(QStringLiteral(", "))),
            findings, std::nullopt};
}

TStepResult TestInterrupts(TStopSignal& stop, const std::vector<int>& bits) {
    RelOutPortB(CardNum, Reg::PortB, 0x00); // each burst rises from low
    TakePendingInterrupts(stop);            // what the card held before the test is not the test's
    TBitFindings findings;
    for (const int bit : bits) {
        WriteBitEvent(bit, Reg::BitEventEnable, Reg::BitCountEventEnable);
        SendPulse(bit + Reg::FirstPulseOutputBit, BurstPulses, true, BurstTiming.Active,
                  BurstTiming.Inactive, false);
        Pause(stop, BurstSettle);
        const uint64_t counted = TakePendingInterrupts(stop);
        WriteBitEvent(bit, 0, 0);
        findings[bit] = DiagnoseInterrupts(counted, BurstPulses);
    }
    for (int rise = 0; rise < Reg28Rises; ++rise) {
        RelOutPortB(CardNum, Reg::Reg28, 0x00);
        RelOutPortB(CardNum, Reg::Reg28, 0xFF);
    }
    const uint64_t counted = TakePendingInterrupts(stop);
    RelOutPortB(CardNum, Reg::Reg28, 0x00);
    return {QStringLiteral("interrupts"),
            QStringLiteral("bursts of %1 pulses counted by the events of bits 0-7; Reg28 "
                           "00h -> FFh %2 times")
                .arg(BurstPulses)
                .arg(Reg28Rises),
            findings, DiagnoseInterrupts(counted, Reg28Rises)};
}
