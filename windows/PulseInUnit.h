#pragma once

#include "Forms.h"

#include <QString>

#include <array>
#include <cstdint>

class TLabel;
class TRadioGroup;
class TTimer;

// The two readouts of one measured bit.
struct TInBitRow {
    TLabel* PulseReadout = nullptr;
    TLabel* FreqReadout = nullptr;
};

// What the card measures on DIO bits 0..7, read every 100 ms: high and low time or duty cycle,
// and frequency.
class TPulseInForm : public TForm {
public:
    explicit TPulseInForm(QWidget* owner = nullptr);

    void FormCreate(TComponent* sender);
    void FormClose(TComponent* sender, TCloseAction& action);
    void PollTimeTimer(TComponent* sender);

    TLabel* Label2;
    TLabel* Label5;
    TLabel* InBitLabel0;
    TLabel* InBitPulseLabel0;
    TLabel* InBitFreqLabel0;
    TRadioGroup* InBitModeRadios;
    TTimer* PollTime;

    std::array<TInBitRow, 8> InBitRows{};

private:
    void LayOut();
};

extern TPulseInForm* PulseInForm;
