/*
 * Shows a pulse readout and a frequency readout for each measured bit, and a 100 ms timer
 * refreshes them. LayOut builds only the captions and the bit-0 row. FormCreate clones that row
 * downward for the other bits, keeps the readouts in InBitRows, sets port A's direction, and only
 * then starts the timer. Each tick reads every bit in the mode chosen in the radio group and
 * rewrites both captions.
 */
#include "PulseInUnit.h"

#include "Builder.h"
#include "ComCtrls.h"
#include "ReadoutTexts.h"
#include "RegisterMap.h"
#include "SampleGlobals.h"
#include "Timer.h"

TPulseInForm* PulseInForm = nullptr;

TPulseInForm::TPulseInForm(QWidget* owner)
    : TForm(owner) {
    LayOut();
    OnCreate = Handler(this, &TPulseInForm::FormCreate);
    OnClose = Handler(this, &TPulseInForm::FormClose);
}

void TPulseInForm::LayOut() {
    setObjectName(QStringLiteral("PulseInForm"));
    SetCaption(QStringLiteral("Pulse Input"));
    SetOuterSize(264, 283);

    Label2 = MakeLabel(this, "Label2", {88, 16, 80, 16}, QStringLiteral("Pulse"));
    Label5 = MakeLabel(this, "Label5", {168, 16, 80, 16}, QStringLiteral("Frequency"));
    InBitLabel0 = MakeLabel(this, "InBitLabel0", {8, 32, 80, 16}, QStringLiteral("Bit A0"));
    InBitPulseLabel0 = MakeLabel(this, "InBitPulseLabel0", {88, 32, 80, 16}, QString());
    InBitFreqLabel0 = MakeLabel(this, "InBitFreqLabel0", {168, 32, 80, 16}, QString());

    InBitModeRadios = Make<TRadioGroup>(this, "InBitModeRadios", {8, 160, 200, 40});
    InBitModeRadios->SetCaption(QStringLiteral("Pulse Model"));
    InBitModeRadios->SetColumns(2);
    InBitModeRadios->SetItems({QStringLiteral("High / Low"), QStringLiteral("PWM")});
    // Index 0 is High / Low. PollTimeTimer passes that choice both to the reading and to the
    // readout text, and any other index counts as PWM.
    InBitModeRadios->SetItemIndex(0);

    PollTime = MakeTimer(this, "PollTime", 100, Handler(this, &TPulseInForm::PollTimeTimer));
}

void TPulseInForm::FormCreate(TComponent*) {
    ApplySystemFont(Font());
    // Row 0 takes the laid-out labels, and clone n sits n rows below them. All rows must be filled
    // before the timer starts, because each tick dereferences every row's labels.
    InBitRows[0] = {InBitPulseLabel0, InBitFreqLabel0};
    for (int n = 1; n < Reg::MeasuredBits; ++n) {
        CloneControl(this, InBitLabel0, n, cdDown)->SetCaption(QStringLiteral("Bit %1").arg(n));
        InBitRows[n].PulseReadout =
            static_cast<TLabel*>(CloneControl(this, InBitRows[0].PulseReadout, n, cdDown));
        InBitRows[n].FreqReadout =
            static_cast<TLabel*>(CloneControl(this, InBitRows[0].FreqReadout, n, cdDown));
    }
    SetPortDirection(Reg::Config::PortAInput, true);
    PollTime->SetEnabled(true);
}

void TPulseInForm::FormClose(TComponent*, TCloseAction& action) {
    // Cleared before the window is freed, so the global never refers to a freed window.
    PulseInForm = nullptr;
    action = TCloseAction::Free;
}

void TPulseInForm::PollTimeTimer(TComponent*) {
    const bool highLow = InBitModeRadios->ItemIndex() == 0;
    for (int n = 0; n < Reg::MeasuredBits; ++n) {
        const TBitMeasurement measured = ReadBitMeasurement(n, highLow);
        InBitRows[n].PulseReadout->SetCaption(PulseReadoutText(measured, highLow));
        InBitRows[n].FreqReadout->SetCaption(FrequencyText(measured.Period));
    }
}
