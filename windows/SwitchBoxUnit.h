#pragma once

#include "CardOperations.h"
#include "Forms.h"

#include <array>
#include <cstdint>
#include <utility>

class TButton;
class TGroupBox;
class TLabel;
class TRadioButton;
class TTimer;

// The controls of one DIO bit; the window owns them.
struct TBitControls {
    TButton* HighButton = nullptr;
    TButton* LowButton = nullptr;
    TLabel* StateLabel = nullptr;
};

// Port directions, output switches and the state of all 24 DIO bits, read every 100 ms.
class TSwitchBoxForm : public TForm {
public:
    explicit TSwitchBoxForm(QWidget* owner = nullptr);

    void FormCreate(TComponent* sender);
    void FormClose(TComponent* sender, TCloseAction& action);
    void DirRadioClick(TComponent* sender);
    void ReadTimeTimer(TComponent* sender);
    void HighButtonClick(TComponent* sender);
    void LowButtonClick(TComponent* sender);

    void ReplicateBits(int port, const TLabel* bitLabel);
    void UpdateDirRadios();
    bool IsBitInput(uint32_t bit) const;

    TGroupBox* PortGroupA;
    TRadioButton* InputRadioA;
    TRadioButton* OutputRadioA;
    TLabel* BitLabelA0;
    TButton* HighButtonA0;
    TLabel* StateLabelA0;
    TButton* LowButtonA0;
    TGroupBox* GroupBox1;
    TRadioButton* InputRadioB;
    TRadioButton* OutputRadioB;
    TLabel* BitLabelB0;
    TButton* HighButtonB0;
    TLabel* StateLabelB0;
    TButton* LowButtonB0;
    TGroupBox* GroupBox2;
    TGroupBox* GroupBox4;
    TRadioButton* InputRadioCHi;
    TRadioButton* OutputRadioCHi;
    TGroupBox* GroupBox3;
    TRadioButton* InputRadioCLo;
    TRadioButton* OutputRadioCLo;
    TLabel* BitLabelC0;
    TButton* HighButtonC0;
    TLabel* StateLabelC0;
    TButton* LowButtonC0;
    TTimer* ReadTime;

    // Above 0 while the window itself selects the direction radio buttons: nothing is written then.
    int32_t RadioUpdates = 0;
    // The window's copy of the port block: PortA, PortB, PortC, PortConfig.
    TPortBytes PortBytes{};
    std::array<std::array<TBitControls, 8>, 3> BitControls{};

private:
    void LayOut();
    // The Input and Output radio buttons of the port or half that a PortConfig bit directs.
    std::pair<TRadioButton*, TRadioButton*> DirectionRadios(uint8_t direction) const;
    void SwitchBit(int32_t bit, bool high);
    void UpdateButtonVisibility();
};

extern TSwitchBoxForm* SwitchBoxForm;
