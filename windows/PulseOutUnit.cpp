/*
 * Sets up pulse trains and sends them to one output bit. The settings are a count, a direction,
 * and timing given either as frequency and duty share or as two side lengths in ticks, with one
 * tab page for each form of timing. FreqTrackChange refits the duty track to the new period and
 * puts it back at the share the user last chose, which is kept in DutyRatio; the Adjusting flag
 * keeps that refit from overwriting the choice. A go button press takes both side lengths from
 * whichever page is shown. It hands them, with the bit from the button's tag, to SendPulse.
 */
#include "PulseOutUnit.h"

#include "Builder.h"
#include "ComCtrls.h"
#include "PulseOutArithmetic.h"
#include "RegisterMap.h"
#include "SampleGlobals.h"

#include <QScopedValueRollback>

TPulseOutForm* PulseOutForm = nullptr;

namespace {

// A strip aligned to the top of its parent, `height` pixels tall.
template <class Control>
Control* MakeStrip(TControl* parent, const char* name, int top, int height) {
    auto* control = Make<Control>(parent->Widget(), name, {0, top, parent->Width(), height});
    control->SetAlign(TAlign::Top);
    return control;
}

// One step serves both as the page-key jump and as the tick-mark spacing; e.g. the count track
// (1..256, step 16) jumps 16 per page.
TTrackBar* MakeTrack(TControl* parent, const char* name, int top, int min, int max, int position,
                     int step) {
    auto* track = MakeStrip<TTrackBar>(parent, name, top, 32);
    track->SetMin(min);
    track->SetMax(max);
    track->SetPosition(position);
    track->SetPageSize(step);
    track->SetFrequency(step);
    return track;
}

// A centred label strip, 16 pixels tall.
TLabel* MakeTrackLabel(TControl* parent, const char* name, int top, const QString& caption) {
    auto* label = MakeLabel(parent->Widget(), name, {0, top, parent->Width(), 16}, caption);
    label->SetAlign(TAlign::Top);
    return label;
}

TGroupBox* MakeGroupStrip(TControl* parent, const char* name, int top, int height,
                          const char* caption) {
    auto* box = MakeStrip<TGroupBox>(parent, name, top, height);
    box->SetCaption(QString::fromLatin1(caption));
    return box;
}

} // namespace

TPulseOutForm::TPulseOutForm(QWidget* owner)
    : TForm(owner) {
    LayOut();
    OnCreate = Handler(this, &TPulseOutForm::FormCreate);
    OnClose = Handler(this, &TPulseOutForm::FormClose);
    PulseCountTrack->OnChange = Handler(this, &TPulseOutForm::PulseCountTrackChange);
    FreqTrack->OnChange = Handler(this, &TPulseOutForm::FreqTrackChange);
    DutyTrack->OnChange = Handler(this, &TPulseOutForm::DutyTrackChange);
    ActiveSideTrack->OnChange = Handler(this, &TPulseOutForm::ActiveSideTrackChange);
    InactiveSideTrack->OnChange = Handler(this, &TPulseOutForm::InactiveSideTrackChange);
    GoButton0->OnClick = Handler(this, &TPulseOutForm::GoButtonClick);
}

void TPulseOutForm::LayOut() {
    setObjectName(QStringLiteral("PulseOutForm"));
    SetCaption(QStringLiteral("Pulse Output"));
    SetClientSize(376, 288);

    // Strips stack from the top, each label 16 pixels tall and each track 32. The count label is
    // at 0, its track at 16, the direction group at 48, the pages at 96 and the go group at 224,
    // which ends at the client height of 288.
    PulseCountLabel = MakeTrackLabel(this, "PulseCountLabel", 0, PulseCountText(256));
    PulseCountTrack = MakeTrack(this, "PulseCountTrack", 16, 1, 256, 256, 16);

    PulseDirGroup = MakeGroupStrip(this, "PulseDirGroup", 48, 48, "Pulse Direction");
    PulseDirCombo = Make<TComboBox>(PulseDirGroup, "PulseDirCombo", {8, 16, 360, 21});
    PulseDirCombo->SetAnchors(akLeft | akTop | akRight);
    PulseDirCombo->SetItems({QStringLiteral("Low-Going"), QStringLiteral("High-Going")});

    TimePages = MakeStrip<TPageControl>(this, "TimePages", 96, 128);
    // Sheets are made without a parent and given to TimePages by AddPage.
    FreqDutySheet = Make<TTabSheet>(nullptr, "FreqDutySheet");
    FreqDutySheet->SetCaption(QStringLiteral("Freq/Duty"));
    TimePages->AddPage(FreqDutySheet);
    constexpr int FreqStart = 65'286;
    FreqLabel = MakeTrackLabel(FreqDutySheet, "FreqLabel", 0, FrequencyCaption(FreqStart));
    FreqTrack = MakeTrack(FreqDutySheet, "FreqTrack", 16, 0, 65'534, FreqStart, 4096);
    DutyLabel = MakeTrackLabel(FreqDutySheet, "DutyLabel", 48, DutyCaption(0.5));
    // Position 125 is the middle of 1..249, which matches the DutyRatio of 0.5 and the caption
    // built from it.
    DutyTrack = MakeTrack(FreqDutySheet, "DutyTrack", 64, 1, 249, 125, 25);
    HiLoSheet = Make<TTabSheet>(nullptr, "HiLoSheet");
    HiLoSheet->SetCaption(QStringLiteral("Hi/Lo"));
    TimePages->AddPage(HiLoSheet);
    ActiveSideLabel = MakeTrackLabel(HiLoSheet, "ActiveSideLabel", 0, ActiveSideCaption(125));
    ActiveSideTrack = MakeTrack(HiLoSheet, "ActiveSideTrack", 16, 1, 65'535, 125, 4096);
    InactiveSideLabel =
        MakeTrackLabel(HiLoSheet, "InactiveSideLabel", 48, InactiveSideCaption(125));
    InactiveSideTrack = MakeTrack(HiLoSheet, "InactiveSideTrack", 64, 1, 65'535, 125, 4096);
    TimePages->SetActivePage(FreqDutySheet);
    FreqLabel->SetFocusControl(FreqTrack);
    DutyLabel->SetFocusControl(DutyTrack);
    ActiveSideLabel->SetFocusControl(ActiveSideTrack);
    InactiveSideLabel->SetFocusControl(InactiveSideTrack);

    GoGroup = MakeGroupStrip(this, "GoGroup", 224, 64, "Go - Send Pulse(s) To Bit");
    Label1 = MakeLabel(GoGroup, "Label1", {GoGroup->Width() - 56, 0, 56, 64},
                       QStringLiteral("Auto Output Pulse"), TAlignment::LeftJustify);
    Label1->SetWordWrap(true);
    Label1->SetAlign(TAlign::Right);
    AOPCheck = Make<TCheckBox>(GoGroup, "AOPCheck", {302, 16, 16, 40});
    AOPCheck->SetCaption(QStringLiteral("Auto Output Pulse"));
    AOPCheck->SetAnchors(akTop | akRight | akBottom);
    GoButton0 = Make<TButton>(GoGroup, "GoButton0", {232, 16, 32, 24});
    GoButton0->SetCaption(QStringLiteral("B0"));
    // The tag carries the output bit to GoButtonClick; this first button sends to
    // Reg::FirstPulseOutputBit.
    GoButton0->SetTag(Reg::FirstPulseOutputBit);
}

void TPulseOutForm::FormCreate(TComponent*) {
    ApplySystemFont(Font());
    FitToContent();
    PulseDirCombo->SetItemIndex(0);
    // Clone n is placed n steps left of GoButton0 and captioned B1, B2 and so on.
    for (int n = 1; n < Reg::PulseOutputBits; ++n)
        CloneControl(this, GoButton0, n, cdLeft)->SetCaption(QStringLiteral("B%1").arg(n));
    SetPortDirection(Reg::Config::PortBInput, false);
    DutyRatio = 0.5;
}

void TPulseOutForm::FormClose(TComponent*, TCloseAction& action) {
    PulseOutForm = nullptr;
    action = TCloseAction::Free;
}

void TPulseOutForm::PulseCountTrackChange(TComponent*) {
    PulseCountLabel->SetCaption(PulseCountText(PulseCountTrack->Position()));
}

void TPulseOutForm::FreqTrackChange(TComponent*) {
    const int32_t period = PeriodTicks(FreqTrack->Position());
    FreqLabel->SetCaption(FrequencyCaption(FreqTrack->Position()));
    // While the flag is up, a change event that SetMax or SetPosition raises on the duty track
    // still reaches DutyTrackChange. It does not store the clamped share as the user's ratio, so
    // moving the frequency back restores the old duty.
    const QScopedValueRollback adjusting(Adjusting, true); // cleared on every path
    // The active side can take at most period − 1 ticks; e.g. a period of 250 ticks gives a range
    // of 1..249.
    DutyTrack->SetMax(period - 1);
    DutyTrack->SetPosition(DutyPosition(period, DutyRatio));
    const int32_t step = DutyStep(period);
    DutyTrack->SetFrequency(step);
    DutyTrack->SetPageSize(step);
    // The same position is another share of the new period: the text follows even when the
    // position stayed, and the user's ratio stays as chosen.
    DutyTrackChange(DutyTrack);
}

void TPulseOutForm::DutyTrackChange(TComponent*) {
    const double share = DutyShare(DutyTrack->Position(), DutyTrack->Min(), DutyTrack->Max());
    // Only a move by the user changes the remembered ratio. The caption always shows the share of
    // the current position.
    if (!Adjusting)
        DutyRatio = share;
    DutyLabel->SetCaption(DutyCaption(share));
}

void TPulseOutForm::ActiveSideTrackChange(TComponent*) {
    ActiveSideLabel->SetCaption(ActiveSideCaption(ActiveSideTrack->Position()));
}

void TPulseOutForm::InactiveSideTrackChange(TComponent*) {
    InactiveSideLabel->SetCaption(InactiveSideCaption(InactiveSideTrack->Position()));
}

void TPulseOutForm::GoButtonClick(TComponent* sender) {
    uint16_t active = 0;
    uint16_t inactive = 0;
    // Only the page on view decides the timing; the values on the hidden page are ignored.
    if (TimePages->ActivePage() == FreqDutySheet) {
        active = uint16_t(DutyTrack->Position());
        // On the Freq/Duty page the duty position is the active side, and InactiveTicks derives
        // the inactive side from it and the period.
        inactive = InactiveTicks(PeriodTicks(FreqTrack->Position()), active);
    } else {
        active = uint16_t(ActiveSideTrack->Position());
        inactive = uint16_t(InactiveSideTrack->Position());
    }
    // The combo's index 0 is Low-Going, so any other index passes true. The count comes straight
    // from the track, 1..256.
    SendPulse(sender->Tag(), PulseCountTrack->Position(), PulseDirCombo->ItemIndex() != 0, active,
              inactive, AOPCheck->Checked());
}
