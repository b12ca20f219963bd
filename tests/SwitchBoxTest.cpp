// The switch box against the simulated card: what the user sees and the exact register accesses.

#include "Clicks.h"
#include "FunctionWindowTest.h"
#include "QtPrinters.h"
#include "SampleGlobals.h"
#include "SimCard.h"
#include "StdCtrls.h"
#include "SwitchBoxUnit.h"
#include "Timer.h"
#include "Zarvik.h"

#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace {

// Fixture that opens the switch box window on the simulated card and reads its widgets back as one
// string per property, so a test checks all 24 bits or all four port halves in one expectation.
// Calling sim.trace() returns the register accesses so far and empties the record, which is how
// the tests drop the accesses of opening before they act.
class SwitchBoxTest : public FunctionWindowTest<TSwitchBoxForm> {
protected:
    SwitchBoxTest()
        : FunctionWindowTest(SwitchBoxForm) {}
    // Formats the one 32-bit read of register 0 that opening and each timer tick perform. The top
    // byte of value is the configuration and the low 24 bits are the pins, bit n being DIO bit n:
    // configuration 0x9B with pins 0, 13 and 23 driven gives 0x9B802001.
    static std::string PortBlockRead(uint32_t value) {
        char text[48];
        std::snprintf(text, sizeof text, "RelInPortL 0 0x0000 0x%08X", value);
        return text;
    }
    // Which of the 24 bits show their "1" and "0" buttons, bit 0 first.
    std::string ButtonsShown() const {
        std::string shown;
        for (const auto& port : SwitchBoxForm->BitControls)
            for (const TBitControls& bit : port) {
                // A bit's two buttons are shown or hidden together, so the high button's state
                // stands for both.
                EXPECT_EQ(bit.HighButton->isHidden(), bit.LowButton->isHidden());
                shown += bit.HighButton->isHidden() ? '-' : 'x';
            }
        return shown;
    }
    // Unset labels add nothing, so the string stays empty until the first tick and then holds one
    // digit per DIO bit.
    std::string States() const {
        std::string states;
        for (const auto& port : SwitchBoxForm->BitControls)
            for (const TBitControls& bit : port)
                states += bit.StateLabel->Caption().toStdString();
        return states;
    }
    // The check below fails the test if both radios of a half, or neither, are checked.
    QString Directions() const {
        QString text;
        const TSwitchBoxForm& w = *SwitchBoxForm;
        for (const auto& [input, output] : {std::pair{w.InputRadioA, w.OutputRadioA},
                                            {w.InputRadioB, w.OutputRadioB},
                                            {w.InputRadioCLo, w.OutputRadioCLo},
                                            {w.InputRadioCHi, w.OutputRadioCHi}}) {
            EXPECT_NE(input->Checked(), output->Checked());
            text += input->Checked() ? 'I' : 'O';
        }
        return text; // A, B, C low, C high
    }
};

const std::string AllShown(24, 'x');
const std::string NoneShown(24, '-');

TEST_F(SwitchBoxTest, AllInputsHideEveryButtonAndWriteNothing) {
    // With 0x9B every half is an input; opening reads once and writes nothing back.
    Open(0x9B);
    EXPECT_EQ(sim.trace(), Trace{PortBlockRead(0x9B000000)});
    EXPECT_EQ(Directions(), "IIII");
    EXPECT_EQ(ButtonsShown(), NoneShown);
    EXPECT_EQ(States(), "") << "empty until the first tick";

    // The test calls the timer's handler instead of waiting for it. The states then show a '1' at
    // positions 0, 13 and 23, and the read's low 24 bits are 0x802001.
    sim.drivePin(0, true).drivePin(13, true).drivePin(23, true);
    SwitchBoxForm->ReadTimeTimer(SwitchBoxForm->ReadTime);
    EXPECT_EQ(States(), "100000000000010000000001");
    EXPECT_EQ(sim.trace(), Trace{PortBlockRead(0x9B802001)});
}

TEST_F(SwitchBoxTest, AllOutputsShowEveryButtonAndWriteNothing) {
    Open(0x80);
    EXPECT_EQ(sim.trace(), Trace{PortBlockRead(0x80000000)});
    EXPECT_EQ(Directions(), "OOOO");
    EXPECT_EQ(ButtonsShown(), AllShown);
    EXPECT_TRUE(SwitchBoxForm->ReadTime->Enabled());
    EXPECT_EQ(SwitchBoxForm->ReadTime->Interval(), 100);
}

TEST_F(SwitchBoxTest, DirectionClicksWriteTheConfiguration) {
    // Each case gives a starting configuration, a radio named by a member pointer, the one
    // configuration write to register 3, and the buttons shown afterwards. From 0x00, making port
    // A an input writes 0x90: the top bit is set along with A's.
    const struct {
        const char* name;
        uint8_t config;
        TRadioButton* TSwitchBoxForm::*radio;
        const char* written;
        std::string shown;
    } cases[] = {
        {"output on port A from all inputs", 0x9B, &TSwitchBoxForm::OutputRadioA,
         "RelOutPortB 0 0x0003 0x8B", std::string(8, 'x') + std::string(16, '-')},
        {"input on port C low from all outputs", 0x80, &TSwitchBoxForm::InputRadioCLo,
         "RelOutPortB 0 0x0003 0x81", std::string(16, 'x') + "----xxxx"},
        {"input on port A from 00h", 0x00, &TSwitchBoxForm::InputRadioA,
         "RelOutPortB 0 0x0003 0x90", std::string(8, '-') + std::string(16, 'x')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Open(c.config);
        // Drops the opening read, so the next trace holds only the click's write.
        sim.trace();
        ClickRadio(SwitchBoxForm->*c.radio);
        EXPECT_EQ(sim.trace(), Trace{c.written});
        EXPECT_EQ(ButtonsShown(), c.shown);
        SwitchBoxForm->Close();
        // Runs the pending deferred deletions so the closed window is gone before the next case
        // opens another.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(SwitchBoxTest, StateLabelsOfAnInputHalfStay) {
    TSwitchBoxForm& window = Open(0x80);
    ClickRadio(window.InputRadioCLo);
    // Port C's labels stay visible for both halves, although C low's buttons are now hidden.
    for (const TBitControls& bit : window.BitControls[2])
        EXPECT_FALSE(bit.StateLabel->isHidden());
    // The four right-hand columns of port C are bits 16 to 19.
    EXPECT_EQ(window.BitControls[2][0].HighButton->Left(), 304);
    // Columns step 32 to the left per bit: 304 - 3 × 32 = 208.
    EXPECT_EQ(window.BitControls[2][3].HighButton->Left(), 208);
}

TEST_F(SwitchBoxTest, ReselectingTheSelectedRadioWritesNothing) {
    TSwitchBoxForm& window = Open(0x80);
    sim.trace();
    // A is already an output and B's radio is set to the state it already has, so the
    // configuration does not change.
    ClickRadio(window.OutputRadioA);
    window.OutputRadioB->SetChecked(true);
    EXPECT_EQ(sim.trace(), Trace{});
}

TEST_F(SwitchBoxTest, BitButtonsWriteTheWholePortByte) {
    // The latch is set before opening, so the window's port bytes start from the card's values.
    sim.poke(2, 0xFF); // port C latch
    TSwitchBoxForm& window = Open(0x80);
    EXPECT_EQ(window.PortBytes[1], 0x00);
    EXPECT_EQ(window.PortBytes[2], 0xFF);
    sim.trace();
    QTest::mouseClick(window.BitControls[1][1].HighButton, Qt::LeftButton); // DIO bit 9
    QTest::mouseClick(window.BitControls[2][7].LowButton, Qt::LeftButton);  // DIO bit 23
    // Each click writes its port's whole byte from the kept copy. B is 0x00 with bit 1 set, giving
    // 0x02. C is 0xFF with bit 7 cleared, giving 0x7F.
    EXPECT_EQ(sim.trace(), (Trace{"RelOutPortB 0 0x0001 0x02", "RelOutPortB 0 0x0002 0x7F"}));
}

TEST_F(SwitchBoxTest, ButtonsOfAnInputWriteNothing) {
    TSwitchBoxForm& window = Open(0x90);
    sim.trace();
    // Hidden buttons cannot be clicked, so the handlers are called directly; for an input they
    // still write nothing.
    window.HighButtonClick(window.BitControls[0][3].HighButton);
    window.LowButtonClick(window.BitControls[0][3].LowButton);
    EXPECT_EQ(sim.trace(), Trace{});
}

TEST_F(SwitchBoxTest, FollowsAConfigurationChangedElsewhereWithoutWriting) {
    TSwitchBoxForm& window = Open(0x80);
    RelOutPortB(0, 3, 0x90); // as the pulse input window does
    sim.trace();
    // On the tick the window takes 0x90 from the read's top byte and updates radios and buttons
    // without writing it back.
    window.ReadTimeTimer(window.ReadTime);
    EXPECT_EQ(sim.trace(), Trace{PortBlockRead(0x90000000)});
    EXPECT_TRUE(window.InputRadioA->Checked());
    EXPECT_EQ(Directions(), "IOOO");
    EXPECT_EQ(ButtonsShown(), std::string(8, '-') + std::string(16, 'x'));
}

TEST_F(SwitchBoxTest, ColumnsReadSevenToZeroAndButtonsCarryTheirBit) {
    TSwitchBoxForm& window = Open(0x80);
    for (QWidget* box :
         std::initializer_list<QWidget*>{window.PortGroupA, window.GroupBox1, window.GroupBox2}) {
        // Port C's captions sit lower, at 56. Labels left of x 80 are row captions and are
        // skipped.
        const int top = box == window.GroupBox2 ? 56 : 32;
        std::vector<TLabel*> bitLabels;
        for (TLabel* label : box->findChildren<TLabel*>(Qt::FindDirectChildrenOnly))
            if (label->Top() == top && label->Left() >= 80)
                bitLabels.push_back(label);
        std::sort(bitLabels.begin(), bitLabels.end(),
                  [](TLabel* a, TLabel* b) { return a->Left() < b->Left(); });
        QStringList captions;
        for (TLabel* label : bitLabels)
            captions << label->Caption();
        EXPECT_EQ(captions, (QStringList{"7", "6", "5", "4", "3", "2", "1", "0"}));
    }
    std::vector<int32_t> tags;
    for (int n = 7; n >= 0; --n) {
        const TBitControls& bit = window.BitControls[2][n];
        // Port C bit n sits at x = 304 - 32n, so bit 7 is leftmost at 80. Both buttons carry DIO
        // bit 16 + n as their tag.
        EXPECT_EQ(bit.HighButton->BoundsRect(), QRect(304 - 32 * n, 72, 32, 16));
        EXPECT_EQ(bit.LowButton->Tag(), 16 + n);
        EXPECT_EQ(bit.StateLabel->Top(), 88);
        tags.push_back(bit.HighButton->Tag());
    }
    EXPECT_EQ(tags, (std::vector<int32_t>{23, 22, 21, 20, 19, 18, 17, 16}));
    EXPECT_EQ(window.BitControls[1][7].HighButton->Tag(), 15);
    EXPECT_EQ(window.BitControls[0][7].LowButton->BoundsRect(), QRect(80, 80, 32, 16));
}

TEST_F(SwitchBoxTest, LayoutAndCaptions) {
    TSwitchBoxForm& window = Open(0x80);
    EXPECT_EQ(window.Caption(), "Basic DIO Switch Box");
    EXPECT_EQ(window.size(), QSize(344, 336));
    EXPECT_EQ(window.GroupBox2->BoundsRect(), QRect(0, 208, 344, 128));
    EXPECT_EQ(window.GroupBox4->Caption(), "Port C Hi");
    EXPECT_EQ(window.GroupBox4->BoundsRect(), QRect(80, 8, 128, 40));
    EXPECT_EQ(window.GroupBox3->Caption(), "Port C Lo");
    EXPECT_EQ(window.OutputRadioA->Width(), 64);
    EXPECT_EQ(window.OutputRadioCHi->Width(), 56);
    auto* label = window.GroupBox1->findChild<TLabel*>("Label8");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->Caption(), "Switch High");
    EXPECT_EQ(label->Alignment(), TAlignment::RightJustify);
    EXPECT_EQ(window.GroupBox2->findChild<TLabel*>("Label16")->Caption(), "Switch Low");
    // The window's face is the desktop's message font face.
    EXPECT_EQ(window.font().family(), SystemMessageFont()->face);
}

TEST_F(SwitchBoxTest, SwitchedBitShowsOnTheLoopbackInputAtTheNextTick) {
    TSwitchBoxForm& window = Open(0x9B);
    // Only port B becomes an output. The simulated cable carries B's pins to port A, so bit 9
    // switched high also shows on bit 1.
    ClickRadio(window.OutputRadioB); // port A stays an input
    QTest::mouseClick(window.BitControls[1][1].HighButton, Qt::LeftButton);
    EXPECT_EQ(window.BitControls[0][1].StateLabel->Caption(), "") << "not before the tick";
    window.ReadTimeTimer(window.ReadTime);
    EXPECT_EQ(window.BitControls[0][1].StateLabel->Caption(), "1");
    EXPECT_EQ(window.BitControls[1][1].StateLabel->Caption(), "1");
    EXPECT_EQ(States(), "010000000100000000000000");
}

TEST_F(SwitchBoxTest, TheTimerRefreshesTheStates) {
    TSwitchBoxForm& window = Open(0x80);
    // Writes 0x81 to port A's latch (bits 0 and 7) behind the window's back; only the running
    // timer can bring it to the labels.
    RelOutPortB(0, 0, 0x81);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return window.BitControls[0][7].StateLabel->Caption() == "1"; }, 2000));
    EXPECT_EQ(window.BitControls[0][0].StateLabel->Caption(), "1");
    EXPECT_EQ(window.BitControls[0][1].StateLabel->Caption(), "0");
}

TEST_F(SwitchBoxTest, TabVisitsThePortsBitsInOrder) {
    TSwitchBoxForm& window = Open(0x80);
    QStringList visited;
    QWidget* widget = window.HighButtonA0;
    // Walks the focus chain from bit 0's high button and counts only shown, tab-focusable widgets
    // until 18 are recorded. Buttons are written as tag:caption, so "0:1" is bit 0's "1" button.
    for (int visits = 0; visits < 18; widget = widget->nextInFocusChain()) {
        if (!(widget->focusPolicy() & Qt::TabFocus) || widget->isHidden())
            continue;
        const auto* button = dynamic_cast<TButton*>(widget);
        visited << (button ? QString("%1:%2").arg(button->Tag()).arg(button->Caption())
                           : widget->objectName());
        ++visits;
    }
    QStringList expected;
    for (int bit = 0; bit < 8; ++bit)
        expected << QString("%1:1").arg(bit) << QString("%1:0").arg(bit);
    expected << "InputRadioB"
             << "OutputRadioB";
    EXPECT_EQ(visited, expected);
}

} // namespace
