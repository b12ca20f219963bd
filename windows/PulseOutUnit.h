#pragma once

#include "CardOperations.h" // SendPulse
#include "Forms.h"

#include <cstdint>

class TButton;
class TCheckBox;
class TComboBox;
class TGroupBox;
class TLabel;
class TPageControl;
class TTabSheet;
class TTrackBar;

// Programs and starts the pulse generators of DIO bits 8..15: count, direction, timing by
// frequency and duty cycle or by the two sides, and one go button per bit.
class TPulseOutForm : public TForm {
public:
    explicit TPulseOutForm(QWidget* owner = nullptr);

    void FormCreate(TComponent* sender);
    void FormClose(TComponent* sender, TCloseAction& action);
    void PulseCountTrackChange(TComponent* sender);
    void FreqTrackChange(TComponent* sender);
    void DutyTrackChange(TComponent* sender);
    void ActiveSideTrackChange(TComponent* sender);
    void InactiveSideTrackChange(TComponent* sender);
    void GoButtonClick(TComponent* sender);

    TLabel* PulseCountLabel;
    TTrackBar* PulseCountTrack;
    TGroupBox* PulseDirGroup;
    TComboBox* PulseDirCombo;
    TPageControl* TimePages;
    TTabSheet* FreqDutySheet;
    TLabel* FreqLabel;
    TTrackBar* FreqTrack;
    TLabel* DutyLabel;
    TTrackBar* DutyTrack;
    TTabSheet* HiLoSheet;
    TLabel* ActiveSideLabel;
    TTrackBar* ActiveSideTrack;
    TLabel* InactiveSideLabel;
    TTrackBar* InactiveSideTrack;
    TGroupBox* GoGroup;
    TLabel* Label1;
    TCheckBox* AOPCheck;
    TButton* GoButton0;

    // True only while FreqTrackChange refits the duty track: the duty the user chose stays.
    bool Adjusting = false;
    // The share of the period that the active side takes, as the user last set it.
    double DutyRatio = 0.5;

private:
    void LayOut();
};

extern TPulseOutForm* PulseOutForm;
