// The pulse output window against the simulated card: the track coupling, what the go buttons
// write, and real input through the Qt widgets.

#include "ComCtrls.h"
#include "PulseInUnit.h"
#include "PulseOutArithmetic.h"
#include "PulseOutUnit.h"
#include "PulseOutWindowTest.h"
#include "QtPrinters.h"
#include "RegisterMap.h"
#include "StdCtrls.h"
#include "Zarvik.h"

#include <QTest>

namespace {

// Byte, word and long writes are logged with access sizes 2, 4 and 8.
std::string ByteWrite(uint32_t offset, uint32_t value) {
    return TraceLine("RelOutPortB", offset, value, 2);
}
std::string WordWrite(uint32_t offset, uint32_t value) {
    return TraceLine("RelOutPort", offset, value, 4);
}
std::string LongWrite(uint32_t offset, uint32_t value) {
    return TraceLine("RelOutPortL", offset, value, 8);
}

// Fixture on PulseOutWindowTest; GoButton turns a button number into the bit number that the
// window's buttons are looked up by.
class PulseOutTest : public PulseOutWindowTest {
protected:
    // The button "Bn".
    TButton* GoButton(int n) const { return GoButtonOfBit(Reg::FirstPulseOutputBit + n); }
    // The frequency track runs backwards: a higher position is a shorter period, the period in
    // ticks being FreqTrackTop minus the position.
    void SetPeriod(int32_t ticks) { PulseOutForm->FreqTrack->SetPosition(FreqTrackTop - ticks); }
};

TEST_F(PulseOutTest, CreationShowsTheLaidOutTextsAndMakesPortBAnOutput) {
    // Opening reads the configuration byte and always writes the result back, even unchanged (0x80
    // stays 0x80).
    for (const auto& [before, written] : {std::pair{0x9B, 0x99}, {0x80, 0x80}}) {
        SCOPED_TRACE(before);
        TPulseOutForm& window = Open(uint8_t(before));
        EXPECT_EQ(sim.trace(), (Trace{TraceLine("RelInPortB", Reg::PortConfig, before, 2),
                                      ByteWrite(Reg::PortConfig, written)}));
        EXPECT_EQ(window.Caption(), "Pulse Output");
        EXPECT_EQ(window.size(), QSize(376, 288));
        EXPECT_EQ(window.PulseCountLabel->Caption(), "PWM");
        EXPECT_EQ(window.PulseDirCombo->currentText(), "Low-Going");
        EXPECT_EQ(window.TimePages->ActivePage(), window.FreqDutySheet);
        EXPECT_EQ(window.FreqLabel->Caption(), "&Frequency: 500kHz");
        EXPECT_EQ(window.DutyLabel->Caption(), "&Duty Cycle: 50%");
        EXPECT_EQ(window.ActiveSideLabel->Caption(), "&Active Side: 1µs");
        EXPECT_EQ(window.InactiveSideLabel->Caption(), "&Inactive Side: 1µs");
        EXPECT_EQ(window.DutyRatio, 0.5);
        EXPECT_FALSE(window.Adjusting);
        EXPECT_FALSE(window.AOPCheck->Checked());
        QStringList leftToRight;
        // Walks from B7 down because B7 is leftmost: button n sits at x = 232 − 32n, so B0 is at
        // 232 and B7 at 8.
        for (int n = 7; n >= 0; --n) {
            ASSERT_NE(GoButton(n), nullptr);
            EXPECT_EQ(GoButton(n)->BoundsRect(), QRect(232 - 32 * n, 16, 32, 24));
            leftToRight << GoButton(n)->Caption();
        }
        EXPECT_EQ(leftToRight, (QStringList{"B7", "B6", "B5", "B4", "B3", "B2", "B1", "B0"}));
        window.Close();
    }
}

TEST_F(PulseOutTest, StripsFillTheWindowFromTheTop) {
    TPulseOutForm& window = Open();
    // The strips stack with no gaps: tops 0, 16, 48, 96 and 224, and 224 + 64 = 288 fills the
    // window height.
    const TControl* strips[] = {window.PulseCountLabel, window.PulseCountTrack,
                                window.PulseDirGroup, window.TimePages, window.GoGroup};
    const int heights[] = {16, 32, 48, 128, 64};
    int top = 0;
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(strips[i]->BoundsRect(), QRect(0, top, 376, heights[i])) << i;
        top += heights[i];
    }
    EXPECT_EQ(window.PulseDirCombo->BoundsRect(), QRect(8, 16, 360, 21));
    EXPECT_EQ(window.AOPCheck->BoundsRect(), QRect(302, 16, 16, 40));
    EXPECT_EQ(window.Label1->Width(), 56);
    EXPECT_EQ(window.Label1->BoundsRect().right(), window.GoGroup->ClientRect().right());
    // The frequency track opens at 65,286, a period of 250 ticks, so the duty track opens at
    // 1..249 with position 125 (half) and step 25.
    const struct {
        TTrackBar* track;
        int min, max, position, step;
    } tracks[] = {{window.PulseCountTrack, 1, 256, 256, 16},
                  {window.FreqTrack, 0, 65'534, 65'286, 4096},
                  {window.DutyTrack, 1, 249, 125, 25},
                  {window.ActiveSideTrack, 1, 65'535, 125, 4096},
                  {window.InactiveSideTrack, 1, 65'535, 125, 4096}};
    for (const auto& t : tracks) {
        SCOPED_TRACE(t.track->objectName().toStdString());
        EXPECT_EQ(t.track->Min(), t.min);
        EXPECT_EQ(t.track->Max(), t.max);
        EXPECT_EQ(t.track->Position(), t.position);
        EXPECT_EQ(t.track->pageStep(), t.step);
        EXPECT_EQ(t.track->tickInterval(), t.step);
        EXPECT_EQ(t.track->tickPosition(), QSlider::TicksBelow);
        EXPECT_EQ(t.track->Height(), 32);
    }
}

TEST_F(PulseOutTest, GoButtonsWriteTheBitBlockInOrder) {
    // B0 in the opening state writes a byte to 0x910, the active side to 0x924 and the inactive
    // side to 0x920 (125 ticks each), then the long 0x100 to 0x50.
    const Trace b0 = {ByteWrite(0x910, 0x02), WordWrite(0x924, 125), WordWrite(0x920, 125),
                      LongWrite(0x50, 0x100)};
    // The cases show that a count below 256 adds a count byte at 0x908 first and 256 writes none;
    // 0x910 takes 0x02, 0x00, 0x04 or 0x06 by direction and count; B7 writes its own block from
    // 0x1010; auto output leaves off the final 0x50 write.
    const struct {
        const char* name;
        int count;
        int direction;
        bool autoOutput;
        int button;
        Trace writes;
    } cases[] = {
        {"B0 right after opening", 256, 0, false, 0, b0},
        {"255 pulses",
         255,
         0,
         false,
         0,
         {ByteWrite(0x908, 0xFF), ByteWrite(0x910, 0x00), WordWrite(0x924, 125),
          WordWrite(0x920, 125), LongWrite(0x50, 0x100)}},
        {"high-going, 10 pulses",
         10,
         1,
         false,
         0,
         {ByteWrite(0x908, 0x0A), ByteWrite(0x910, 0x04), WordWrite(0x924, 125),
          WordWrite(0x920, 125), LongWrite(0x50, 0x100)}},
        {"high-going train",
         256,
         1,
         false,
         0,
         {ByteWrite(0x910, 0x06), WordWrite(0x924, 125), WordWrite(0x920, 125),
          LongWrite(0x50, 0x100)}},
        {"B7",
         256,
         0,
         false,
         7,
         {ByteWrite(0x1010, 0x02), WordWrite(0x1024, 125), WordWrite(0x1020, 125),
          LongWrite(0x50, 0x8000)}},
        {"auto output", 256, 0, true, 0, {b0[0], b0[1], b0[2]}},
    };
    // One window serves every case, so each case sets count, direction and auto output itself
    // instead of inheriting the previous case's state.
    TPulseOutForm& window = Open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window.PulseCountTrack->SetPosition(c.count);
        window.PulseDirCombo->SetItemIndex(c.direction);
        window.AOPCheck->SetChecked(c.autoOutput);
        // Empties the log so that only this click's writes are compared.
        sim.trace();
        window.GoButtonClick(GoButton(c.button));
        EXPECT_EQ(sim.trace(), c.writes);
    }
}

TEST_F(PulseOutTest, TheHiLoPageSendsItsOwnTracks) {
    TPulseOutForm& window = Open();
    // On the high/low page the go button sends the two side tracks as they stand instead of the
    // frequency and duty; 1 tick reads 8ns and 65,535 ticks 524µs.
    window.TimePages->SetActivePage(window.HiLoSheet);
    window.ActiveSideTrack->SetPosition(1);
    window.InactiveSideTrack->SetPosition(65'535);
    EXPECT_EQ(window.ActiveSideLabel->Caption(), "&Active Side: 8ns");
    EXPECT_EQ(window.InactiveSideLabel->Caption(), "&Inactive Side: 524µs");
    sim.trace();
    window.GoButtonClick(GoButton(0));
    EXPECT_EQ(sim.trace(), (Trace{ByteWrite(0x910, 0x02), WordWrite(0x924, 1),
                                  WordWrite(0x920, 65'535), LongWrite(0x50, 0x100)}));
}

TEST_F(PulseOutTest, FrequencyAndDutyCoupling) {
    TPulseOutForm& window = Open();
    TTrackBar& duty = *window.DutyTrack;
    // Checks the duty track's whole state: the max one below the period, the min 1, tick and page
    // step equal, and the label giving the position's share of the period.
    const auto expectDuty = [&](int max, int position, int step, const char* text) {
        EXPECT_EQ(duty.Max(), max);
        EXPECT_EQ(duty.Min(), 1);
        EXPECT_EQ(duty.Position(), position);
        EXPECT_EQ(duty.tickInterval(), step);
        EXPECT_EQ(duty.pageStep(), step);
        EXPECT_EQ(window.DutyLabel->Caption(), QString("&Duty Cycle: %1%").arg(text));
    };
    {
        SCOPED_TRACE("shortest period");
        // At 2 ticks the duty range collapses to 1..1 with step 0, and 1 of 2 reads 50.
        SetPeriod(2);
        EXPECT_EQ(window.FreqLabel->Caption(), "&Frequency: 62.5MHz");
        expectDuty(1, 1, 0, "50");
    }
    {
        SCOPED_TRACE("longest period");
        // Position 0 is the longest period, 65,536 ticks (about 1.91kHz); the kept ratio 0.5 puts
        // the duty at 32,768, which the B0 click sends as its second write, since a count of 256
        // writes no count byte.
        window.FreqTrack->SetPosition(0);
        EXPECT_EQ(window.FreqLabel->Caption(), "&Frequency: 1.91kHz");
        expectDuty(65'535, 32'768, 6'554, "50");
        sim.trace();
        window.GoButtonClick(GoButton(0));
        EXPECT_EQ(sim.trace()[1], WordWrite(0x924, 32'768));
    }
    {
        SCOPED_TRACE("T = 3 keeps the chosen ratio");
        // 0.5 × 3 = 1.5 goes to the even 2, so the label shows 2 of 3; the stored ratio is not
        // rewritten from that rounded position, so going back to 250 restores 125.
        SetPeriod(3);
        expectDuty(2, 2, 0, "66.67");
        EXPECT_EQ(window.DutyRatio, 0.5);
        SetPeriod(250);
        expectDuty(249, 125, 25, "50");
    }
    {
        SCOPED_TRACE("the user's 10 %");
        // Only moving the duty track rewrites DutyRatio, here 25/250 = 0.1; later periods take
        // their position from it, 3 of 25 (12%) and 5 of 45 (11.11%).
        duty.SetPosition(25);
        EXPECT_EQ(window.DutyRatio, 0.1);
        expectDuty(249, 25, 25, "10");
        SetPeriod(1000);
        expectDuty(999, 100, 100, "10");
        SetPeriod(25);
        expectDuty(24, 3, 2, "12");
        SetPeriod(45);
        expectDuty(44, 5, 4, "11.11");
    }
    {
        SCOPED_TRACE("one tick of 20,000");
        // 1 of 20,000 is 0.005%, which the label shows as 0.01.
        SetPeriod(20'000);
        duty.SetPosition(1);
        EXPECT_EQ(window.DutyLabel->Caption(), "&Duty Cycle: 0.01%");
    }
    // No coupling step may leave Adjusting set.
    EXPECT_FALSE(window.Adjusting);
}

// After every single step of the frequency track, in either direction, the duty text shows the
// duty position's share of the new period, and the user's ratio stays.
TEST_F(PulseOutTest, TheDutyTextFollowsEverySingleFrequencyStep) {
    const struct {
        const char* start;
        int32_t period;       // 0: as the window opens
        int32_t dutyPosition; // 0: as the window leaves it
    } starts[] = {{"the start state", 0, 0}, {"T = 250 with duty 25", 250, 25}, {"T = 3", 3, 0}};
    for (const auto& start : starts) {
        for (const int direction : {+1, -1}) { // +1: a shorter period
            SCOPED_TRACE(testing::Message() << start.start << ", direction " << direction);
            // Each start and direction gets a freshly opened window, closed and deleted at the end
            // so the next Open starts again from the opening state.
            TPulseOutForm& window = Open();
            if (start.period)
                SetPeriod(start.period);
            if (start.dutyPosition)
                window.DutyTrack->SetPosition(start.dutyPosition);
            const double ratio = window.DutyRatio;
            for (int step = 0; step < 60; ++step) {
                const int32_t next = window.FreqTrack->Position() + direction;
                // Stops before a period under 2 ticks, the shortest the track reaches, and
                // otherwise after 60 steps.
                if (PeriodTicks(next) < 2)
                    break;
                window.FreqTrack->SetPosition(next);
                const int32_t period = PeriodTicks(next);
                // The caption must follow the current position over the new period rather than the
                // stored ratio, and the ratio must survive every step, including the rounded
                // positions near T = 3.
                ASSERT_EQ(window.DutyLabel->Caption(),
                          DutyCaption(window.DutyTrack->Position() / double(period)))
                    << "period " << period;
                ASSERT_EQ(window.DutyRatio, ratio);
            }
            EXPECT_FALSE(window.Adjusting);
            window.Close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
}

TEST(PulseOutArithmetic, StepsPositionsAndTexts) {
    // The step cases fit period / 10 rounded half to even: 15 gives 1.5 → 2, 25 gives 2.5 → 2, 35
    // gives 3.5 → 4, and 65,536 gives 6,553.6 → 6,554.
    for (const auto& [period, step] :
         {std::pair{2, 0}, {5, 0}, {15, 2}, {25, 2}, {35, 4}, {250, 25}, {65'536, 6'554}})
        EXPECT_EQ(DutyStep(period), step) << period;
    EXPECT_EQ(DutyPosition(25, 0.1), 3) << "just above 2.5 in extended precision";
    EXPECT_EQ(DutyPosition(45, 0.1), 5);
    EXPECT_EQ(DutyPosition(3, 0.5), 2) << "1.5 goes to the even 2";
    EXPECT_EQ(DutyPosition(65'536, 0.5), 32'768);
    // The inactive side is the period minus the active side: 65,536 − 32,768 and 250 − 125.
    EXPECT_EQ(InactiveTicks(65'536, 32'768), 32'768);
    EXPECT_EQ(InactiveTicks(250, 125), 125);
    // Percent texts keep at most two decimals and drop trailing zeros, so a third reads 33.33 and
    // 1/250 reads 0.4.
    EXPECT_EQ(DutyPercentText(1.0 / 3), "33.33");
    EXPECT_EQ(DutyPercentText(1.0 / 250), "0.4");
    EXPECT_EQ(DutyPercentText(1.0 / 20'000), "0.01");
    // Only 1 is singular; 256, the count track's top, reads PWM.
    for (const auto& [count, text] :
         {std::pair{1, "1 Pulse"}, {2, "2 Pulses"}, {255, "255 Pulses"}, {256, "PWM"}})
        EXPECT_EQ(PulseCountText(count), QString(text));
}

TEST_F(PulseOutTest, CountTrackShowsItsText) {
    TPulseOutForm& window = Open();
    for (const auto& [count, text] :
         {std::pair{1, "1 Pulse"}, {2, "2 Pulses"}, {255, "255 Pulses"}, {256, "PWM"}}) {
        window.PulseCountTrack->SetPosition(count);
        EXPECT_EQ(window.PulseCountLabel->Caption(), QString(text));
    }
}

TEST_F(PulseOutTest, RealClicksAndKeys) {
    TPulseOutForm& window = Open();
    // Real key and mouse events need the window active first.
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    // One step down selects high-going; with auto output ticked, B7 then writes the byte 0x06 and
    // both sides but no 0x50 long.
    QTest::keyClick(window.PulseDirCombo, Qt::Key_Down); // "High-Going"
    QTest::mouseClick(window.AOPCheck, Qt::LeftButton, {}, QPoint(8, 20));
    EXPECT_TRUE(window.AOPCheck->Checked());
    sim.trace();
    QTest::mouseClick(GoButton(7), Qt::LeftButton);
    EXPECT_EQ(sim.trace(),
              (Trace{ByteWrite(0x1010, 0x06), WordWrite(0x1024, 125), WordWrite(0x1020, 125)}));
    // Unticking brings back the final 0x50 write, 0x100 for B0.
    QTest::mouseClick(window.AOPCheck, Qt::LeftButton, {}, QPoint(8, 20));
    QTest::mouseClick(GoButton(0), Qt::LeftButton);
    EXPECT_EQ(sim.trace().back(), LongWrite(0x50, 0x100));

    // Alt+F reaches the frequency track through the & in its label's caption; focus may arrive
    // later, hence the wait.
    QTest::keyClick(&window, Qt::Key_F, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.FreqTrack->hasFocus(); }, 60000));
    // End goes to the top position 65,534, a period of 2, which forces the duty to 1; Home returns
    // to the longest period, where the untouched ratio 0.5 gives 32,768 again.
    QTest::keyClick(window.FreqTrack, Qt::Key_End);
    EXPECT_EQ(window.FreqTrack->Position(), 65'534);
    EXPECT_EQ(window.DutyTrack->Position(), 1);
    QTest::keyClick(window.FreqTrack, Qt::Key_Home);
    EXPECT_EQ(window.FreqTrack->Position(), 0);
    EXPECT_EQ(window.DutyTrack->Position(), 32'768) << "the duty chosen stays";
    EXPECT_EQ(window.DutyRatio, 0.5);
}

// B0 right after opening starts a 500 kHz train that the pulse input window measures on bit 0.
TEST_F(PulseOutTest, APulseTrainReachesThePulseInputWindow) {
    Open();
    QTest::mouseClick(GoButton(0), Qt::LeftButton);
    // The input window is made through the application object, as the program makes its windows,
    // and polls on its own timer during the wait.
    application->CreateForm(PulseInForm);
    PulseInForm->show();
    const TInBitRow& bit0 = PulseInForm->InBitRows[0];
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return bit0.PulseReadout->Caption() == "1µs / 1µs"; }, 60000));
    EXPECT_EQ(bit0.FreqReadout->Caption(), "500kHz");
    PulseInForm = nullptr;
}

} // namespace
