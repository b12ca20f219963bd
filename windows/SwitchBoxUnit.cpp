/*
 * Mirrors the card's port block in PortBytes: three 8-bit ports and their configuration byte,
 * which a 100 ms timer rereads in full. The Input/Output radios show the direction bits of
 * PortConfig. A click by the user composes a new configuration and writes it only if it differs.
 * RadioUpdates is raised whenever the window selects radios itself, and it keeps such selections
 * from writing. A high or low button changes one bit in the copy of its port byte and writes that
 * byte, and these buttons are shown only for bits the configuration makes outputs. LayOut builds
 * bit 0 of each port, and FormCreate clones the rest into BitControls before the first read and
 * before the timer starts.
 */
#include "SwitchBoxUnit.h"

#include "Builder.h"
#include "CardOperations.h"
#include "RegisterMap.h"
#include "SampleGlobals.h"
#include "Timer.h"
#include "Zarvik.h"

#include <utility>

TSwitchBoxForm* SwitchBoxForm = nullptr;

namespace {

// This is the bit-0 column of every port: 32 × 16 cells at x 304, with the clones for higher bits
// placed leftward from it.
constexpr int ColumnLeft = 304;
constexpr int CellWidth = 32;
constexpr int CellHeight = 16;

// Raises a counter for as long as it lives.
class CounterRaise {
public:
    explicit CounterRaise(int32_t& counter)
        : counter_(counter) {
        // A count rather than a flag, so nested raises keep it above 0 until the outermost one
        // ends.
        ++counter_;
    }
    ~CounterRaise() { --counter_; }
    CounterRaise(const CounterRaise&) = delete;
    CounterRaise& operator=(const CounterRaise&) = delete;

private:
    int32_t& counter_;
};

std::pair<TRadioButton*, TRadioButton*> MakeRadioPair(QWidget* box, const char* inputName,
                                                      const char* outputName, int outputWidth) {
    auto* input = Make<TRadioButton>(box, inputName, {8, 16, 56, 17});
    input->SetCaption(QStringLiteral("Input"));
    auto* output = Make<TRadioButton>(box, outputName, {64, 16, outputWidth, 17});
    output->SetCaption(QStringLiteral("Output"));
    return {input, output};
}

// The row captions and the bit-0 column of a port, from `top` down.
struct BitColumn {
    TLabel* bitLabel;
    TButton* high;
    TLabel* state;
    TButton* low;
};

// firstCaptionLabel numbers the four row captions: Label1..4 for A, 7..10 for B, 13..16 for C. bit
// is the port's first bit (0, 8 or 16) and becomes the tag of both buttons.
BitColumn MakeBitColumn(QWidget* box, int top, int firstCaptionLabel, char port, int32_t bit) {
    static const char* const rowCaptions[] = {"Bit", "Switch High", "State", "Switch Low"};
    for (int row = 0; row < 4; ++row) {
        const QByteArray name = "Label" + QByteArray::number(firstCaptionLabel + row);
        MakeLabel(box, name.constData(), {8, top + row * CellHeight, 64, CellHeight},
                  QString::fromLatin1(rowCaptions[row]), TAlignment::RightJustify);
    }
    // Names end in the port letter and 0, e.g. "HighButtonA0".
    const auto name = [port](const char* kind) { return QByteArray(kind) + port + '0'; };
    const auto cell = [top](int row) {
        return QRect(ColumnLeft, top + row * CellHeight, CellWidth, CellHeight);
    };
    BitColumn column;
    column.bitLabel = MakeLabel(box, name("BitLabel").constData(), cell(0), QStringLiteral("0"));
    column.high = Make<TButton>(box, name("HighButton").constData(), cell(1));
    column.high->SetCaption(QStringLiteral("1"));
    column.high->SetTag(bit);
    column.state = MakeLabel(box, name("StateLabel").constData(), cell(2), QString());
    column.low = Make<TButton>(box, name("LowButton").constData(), cell(3));
    column.low->SetCaption(QStringLiteral("0"));
    column.low->SetTag(bit);
    return column;
}

TGroupBox* MakeGroupBox(QWidget* parent, const char* name, const QRect& bounds,
                        const char* caption) {
    auto* box = Make<TGroupBox>(parent, name, bounds);
    box->SetCaption(QString::fromLatin1(caption));
    return box;
}

} // namespace

TSwitchBoxForm::TSwitchBoxForm(QWidget* owner)
    : TForm(owner) {
    LayOut();
    OnCreate = Handler(this, &TSwitchBoxForm::FormCreate);
    OnClose = Handler(this, &TSwitchBoxForm::FormClose);
}

void TSwitchBoxForm::LayOut() {
    setObjectName(QStringLiteral("SwitchBoxForm"));
    SetCaption(QStringLiteral("Basic DIO Switch Box"));
    SetClientSize(344, 336);
    setFixedSize(size()); // the window is as large as its contents

    // Port groups stack at tops 0, 104 and 208. C is 128 tall to hold its two half groups, so it
    // ends at 336, the client height.
    PortGroupA = MakeGroupBox(this, "PortGroupA", {0, 0, 344, 104}, "Port A");
    std::tie(InputRadioA, OutputRadioA) =
        MakeRadioPair(PortGroupA, "InputRadioA", "OutputRadioA", 64);
    const BitColumn a = MakeBitColumn(PortGroupA, 32, 1, 'A', 0);
    BitLabelA0 = a.bitLabel;
    HighButtonA0 = a.high;
    StateLabelA0 = a.state;
    LowButtonA0 = a.low;

    GroupBox1 = MakeGroupBox(this, "GroupBox1", {0, 104, 344, 104}, "Port B");
    std::tie(InputRadioB, OutputRadioB) =
        MakeRadioPair(GroupBox1, "InputRadioB", "OutputRadioB", 64);
    const BitColumn b = MakeBitColumn(GroupBox1, 32, 7, 'B', 8);
    BitLabelB0 = b.bitLabel;
    HighButtonB0 = b.high;
    StateLabelB0 = b.state;
    LowButtonB0 = b.low;

    GroupBox2 = MakeGroupBox(this, "GroupBox2", {0, 208, 344, 128}, "Port C");
    GroupBox4 = MakeGroupBox(GroupBox2, "GroupBox4", {80, 8, 128, 40}, "Port C Hi");
    std::tie(InputRadioCHi, OutputRadioCHi) =
        MakeRadioPair(GroupBox4, "InputRadioCHi", "OutputRadioCHi", 56);
    GroupBox3 = MakeGroupBox(GroupBox2, "GroupBox3", {208, 8, 128, 40}, "Port C Lo");
    std::tie(InputRadioCLo, OutputRadioCLo) =
        MakeRadioPair(GroupBox3, "InputRadioCLo", "OutputRadioCLo", 56);
    const BitColumn c = MakeBitColumn(GroupBox2, 56, 13, 'C', 16);
    BitLabelC0 = c.bitLabel;
    HighButtonC0 = c.high;
    StateLabelC0 = c.state;
    LowButtonC0 = c.low;

    for (TRadioButton* radio : {InputRadioA, OutputRadioA, InputRadioB, OutputRadioB, InputRadioCHi,
                                OutputRadioCHi, InputRadioCLo, OutputRadioCLo})
        radio->OnClick = Handler(this, &TSwitchBoxForm::DirRadioClick);
    for (TButton* button : {HighButtonA0, HighButtonB0, HighButtonC0})
        button->OnClick = Handler(this, &TSwitchBoxForm::HighButtonClick);
    for (TButton* button : {LowButtonA0, LowButtonB0, LowButtonC0})
        button->OnClick = Handler(this, &TSwitchBoxForm::LowButtonClick);

    ReadTime = MakeTimer(this, "ReadTime", 100, Handler(this, &TSwitchBoxForm::ReadTimeTimer));
}

void TSwitchBoxForm::FormCreate(TComponent*) {
    ApplySystemFont(Font());
    {
        // Any DirRadioClick that runs inside this block writes nothing.
        const CounterRaise updating(RadioUpdates);
        BitControls[0][0] = {HighButtonA0, LowButtonA0, StateLabelA0};
        ReplicateBits(0, BitLabelA0);
        BitControls[1][0] = {HighButtonB0, LowButtonB0, StateLabelB0};
        ReplicateBits(1, BitLabelB0);
        BitControls[2][0] = {HighButtonC0, LowButtonC0, StateLabelC0};
        ReplicateBits(2, BitLabelC0);
    }
    // The first read comes before the radios are set, so UpdateDirRadios shows the card's
    // configuration instead of writing one.
    PortBytes = ReadPortBlock();
    UpdateDirRadios();
    ReadTime->SetEnabled(true);
}

void TSwitchBoxForm::FormClose(TComponent*, TCloseAction& action) {
    SwitchBoxForm = nullptr;
    action = TCloseAction::Free;
}

void TSwitchBoxForm::ReplicateBits(int port, const TLabel* bitLabel) {
    const TBitControls& bit0 = BitControls[port][0];
    // Clone n of each control goes n cells left of bit 0, so higher bits sit further left. The
    // caption label is cloned but not kept.
    for (int n = 1; n < Reg::BitsPerPort; ++n) {
        CloneControl(this, bitLabel, n, cdLeft)->SetCaption(QString::number(n));
        TBitControls& bit = BitControls[port][n];
        bit.HighButton = static_cast<TButton*>(CloneControl(this, bit0.HighButton, n, cdLeft));
        bit.LowButton = static_cast<TButton*>(CloneControl(this, bit0.LowButton, n, cdLeft));
        bit.StateLabel = static_cast<TLabel*>(CloneControl(this, bit0.StateLabel, n, cdLeft));
    }
}

void TSwitchBoxForm::UpdateDirRadios() {
    // If selecting a radio raises its click handler, the raised counter makes DirRadioClick skip
    // the write and only refresh the buttons.
    const CounterRaise updating(RadioUpdates);
    using namespace Reg::Config;
    for (const uint8_t direction : {PortAInput, PortBInput, PortCLowInput, PortCHighInput}) {
        // A set direction bit means input; e.g. with PortAInput set in PortConfig, Input A is
        // selected, otherwise Output A.
        const auto [input, output] = DirectionRadios(direction);
        (PortBytes[Reg::PortConfig] & direction ? input : output)->SetChecked(true);
    }
}

bool TSwitchBoxForm::IsBitInput(uint32_t bit) const {
    // Goes by the radios on show, not by PortBytes. DirectionMask gives the PortConfig bit that
    // directs this bit, and DirectionRadios gives its pair.
    return DirectionRadios(Reg::Config::DirectionMask(bit)).first->Checked();
}

std::pair<TRadioButton*, TRadioButton*> TSwitchBoxForm::DirectionRadios(uint8_t direction) const {
    switch (direction) {
    case Reg::Config::PortAInput:
        return {InputRadioA, OutputRadioA};
    case Reg::Config::PortBInput:
        return {InputRadioB, OutputRadioB};
    case Reg::Config::PortCLowInput:
        return {InputRadioCLo, OutputRadioCLo};
    // Any other value, PortCHighInput included, selects the Port C Hi pair.
    default:
        return {InputRadioCHi, OutputRadioCHi};
    }
}

void TSwitchBoxForm::DirRadioClick(TComponent*) {
    if (RadioUpdates == 0) {
        const uint8_t old = PortBytes[Reg::PortConfig];
        PortBytes[Reg::PortConfig] =
            Reg::Config::Compose(InputRadioA->Checked(), InputRadioB->Checked(),
                                 InputRadioCLo->Checked(), InputRadioCHi->Checked());
        // Writing only on a change keeps a click on the radio already selected from writing the
        // register again.
        if (PortBytes[Reg::PortConfig] != old)
            RelOutPortB(CardNum, Reg::PortConfig, PortBytes[Reg::PortConfig]);
    }
    // Runs even when the write was skipped, so the buttons follow every configuration the window
    // takes on, whether read or composed.
    UpdateButtonVisibility();
}

void TSwitchBoxForm::UpdateButtonVisibility() {
    for (int port = 0; port < Reg::PortCount; ++port)
        for (int n = 0; n < Reg::BitsPerPort; ++n) {
            const TBitControls& bit = BitControls[port][n];
            // Bit index across ports; e.g. port 2 bit 5 is bit 21.
            const bool output = !Reg::Config::IsInput(PortBytes[Reg::PortConfig], port * 8 + n);
            bit.HighButton->SetVisible(output);
            bit.LowButton->SetVisible(output);
        }
}

void TSwitchBoxForm::ReadTimeTimer(TComponent*) {
    const uint8_t old = PortBytes[Reg::PortConfig];
    // The whole block, configuration included, is replaced by the card's values, so changes made
    // elsewhere show at the next tick.
    PortBytes = ReadPortBlock();
    if (PortBytes[Reg::PortConfig] != old)
        UpdateDirRadios(); // the configuration changed elsewhere: follow it, write nothing
    // Each state label shows bit n of its port byte; e.g. a byte of 0x05 shows 1 for bits 0 and 2
    // and 0 for the rest.
    for (int port = 0; port < Reg::PortCount; ++port)
        for (int n = 0; n < Reg::BitsPerPort; ++n)
            BitControls[port][n].StateLabel->SetCaption(
                (PortBytes[port] >> n) & 1 ? QStringLiteral("1") : QStringLiteral("0"));
}

void TSwitchBoxForm::HighButtonClick(TComponent* sender) {
    SwitchBit(sender->Tag(), true);
}

void TSwitchBoxForm::LowButtonClick(TComponent* sender) {
    SwitchBit(sender->Tag(), false);
}

void TSwitchBoxForm::SwitchBit(int32_t bit, bool high) {
    // Bits outside 0..PortCount × BitsPerPort − 1, and bits whose direction radio says input, are
    // left alone.
    if (bit < 0 || bit >= Reg::PortCount * Reg::BitsPerPort || IsBitInput(uint32_t(bit)))
        return;
    // E.g. bit 19 is port 2 (C), bit 3 of its byte. The port index is also the register written.
    const int port = bit / Reg::BitsPerPort;
    PortBytes[port] = SwitchedBit(PortBytes[port], bit % Reg::BitsPerPort, high);
    RelOutPortB(CardNum, uint32_t(port), PortBytes[port]);
}
