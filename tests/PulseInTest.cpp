// The pulse input window against the simulated card: readouts and the exact register accesses.

#include "ComCtrls.h"
#include "FunctionWindowTest.h"
#include "PulseInUnit.h"
#include "QtPrinters.h"
#include "ReadoutTexts.h"
#include "RegisterMap.h"
#include "StdCtrls.h"
#include "Timer.h"
#include "Zarvik.h"

#include <QRadioButton>
#include <QTest>

namespace {

// Two em dashes: what a readout shows when there is nothing to compute, as the rows below with a
// zero period or zero duty sides expect.
const QString Dashes = QStringLiteral("\u2014\u2014");

// Fixture that opens TPulseInForm on the simulated card through FunctionWindowTest, which is
// handed the global PulseInForm pointer.
class PulseInTest : public FunctionWindowTest<TPulseInForm> {
protected:
    PulseInTest()
        : FunctionWindowTest(PulseInForm) {}
    // Collects one readout column over the eight rows, picked by a pointer to member, so
    // PulseReadout and FreqReadout share one loop.
    QStringList Column(TLabel* TInBitRow::*readout) const {
        QStringList texts;
        for (const TInBitRow& row : PulseInForm->InBitRows)
            texts << (row.*readout)->Caption();
        return texts;
    }
    // The 24 reads of one poll, bit 0 first: period, inactive, active.
    static Trace PollReads(bool highLow) {
        // The mode only swaps which register pair is read; 8 and 4 are the logged access sizes,
        // and the values are 0 because the poll test measures nothing.
        Trace reads;
        for (uint32_t bit = 0; bit < 8; ++bit) {
            reads.push_back(TraceLine("RelInPortL", Reg::BitReg(bit, Reg::BitPeriod), 0, 8));
            for (uint32_t reg : highLow ? std::array{Reg::BitInactiveTime, Reg::BitActiveTime}
                                        : std::array{Reg::BitPwmInactive, Reg::BitPwmActive})
                reads.push_back(TraceLine("RelInPort", Reg::BitReg(bit, reg), 0, 4));
        }
        return reads;
    }
};

TEST_F(PulseInTest, CreationMakesPortAAnInputAndShowsEmptyRows) {
    // Each pair is the configuration byte the card holds before opening and the byte the window
    // must write back; 0x9B is written even though it comes back unchanged, so the trace always
    // holds one read and one write.
    for (const auto& [before, written] : {std::pair{0x80, 0x90}, {0x9B, 0x9B}, {0x89, 0x99}}) {
        SCOPED_TRACE(before);
        TPulseInForm& window = Open(uint8_t(before));
        EXPECT_EQ(sim.trace(), (Trace{TraceLine("RelInPortB", Reg::PortConfig, before, 2),
                                      TraceLine("RelOutPortB", Reg::PortConfig, written, 2)}));
        EXPECT_EQ(RelInPortB(0, Reg::PortConfig), written);
        EXPECT_EQ(Column(&TInBitRow::PulseReadout), QStringList(8, QString()));
        EXPECT_EQ(Column(&TInBitRow::FreqReadout), QStringList(8, QString()));
        EXPECT_TRUE(window.PollTime->Enabled());
        EXPECT_EQ(window.PollTime->Interval(), 100);
        window.Close();
        // Close only schedules deletion; flushing DeferredDelete destroys the window, which clears
        // the global pointer, so the next iteration opens a fresh one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(PulseInForm, nullptr);
    }
}

TEST_F(PulseInTest, LayoutAndRowLabels) {
    TPulseInForm& window = Open();
    EXPECT_EQ(window.Caption(), "Pulse Input");
    EXPECT_EQ(window.Label2->Caption(), "Pulse");
    EXPECT_EQ(window.Label5->Caption(), "Frequency");
    EXPECT_EQ(window.InBitModeRadios->BoundsRect(), QRect(8, 160, 200, 40));
    EXPECT_EQ(window.InBitModeRadios->Caption(), "Pulse Model");
    EXPECT_EQ(window.InBitModeRadios->Items(), (QStringList{"High / Low", "PWM"}));
    EXPECT_EQ(window.InBitModeRadios->Columns(), 2);
    EXPECT_EQ(window.InBitModeRadios->ItemIndex(), 0);
    QStringList rowLabels;
    for (int n = 0; n < 8; ++n) {
        const TInBitRow& row = window.InBitRows[n];
        // Rows are 16 pixels apart from y = 32, so row 7 is at y = 144; the name labels have no
        // field of their own and are found by the same geometry at x = 8.
        EXPECT_EQ(row.PulseReadout->BoundsRect(), QRect(88, 32 + 16 * n, 80, 16));
        EXPECT_EQ(row.FreqReadout->BoundsRect(), QRect(168, 32 + 16 * n, 80, 16));
        EXPECT_EQ(row.PulseReadout->Alignment(), TAlignment::Center);
        EXPECT_EQ(row.FreqReadout->Layout(), TTextLayout::Center);
        EXPECT_FALSE(row.PulseReadout->AutoSize());
        for (TLabel* label : window.findChildren<TLabel*>())
            if (label->BoundsRect() == QRect(8, 32 + 16 * n, 80, 16))
                rowLabels << label->Caption();
    }
    EXPECT_EQ(rowLabels, (QStringList{"Bit A0", "Bit 1", "Bit 2", "Bit 3", "Bit 4", "Bit 5",
                                      "Bit 6", "Bit 7"}));
}

TEST_F(PulseInTest, APollReadsEachBitInOrderAndWritesNothing) {
    TPulseInForm& window = Open();
    // Drains the log of the opening's configuration accesses, so only the poll's reads are
    // compared.
    sim.trace();
    window.PollTimeTimer(window.PollTime);
    EXPECT_EQ(sim.trace(), PollReads(true));
    // Changing the mode touches no register; only the next poll reads the PWM pair instead.
    window.InBitModeRadios->SetItemIndex(1);
    EXPECT_TRUE(sim.trace().empty()) << "the mode takes effect at the next poll";
    window.PollTimeTimer(window.PollTime);
    EXPECT_EQ(sim.trace(), PollReads(false));
}

TEST_F(PulseInTest, ReadoutsOfTheMeasuredValues) {
    // Ticks are 8ns, as the rows show: 125 ticks read as 1µs, 1 tick as 8ns, a period of 125 as
    // 1MHz and 40 as 3.125MHz, shown as 3.13MHz.
    const struct {
        uint32_t high, low, pwmHigh, pwmLow, period;
        const char* highLow;
        const char* duty;
        const char* frequency;
    } rows[] = {
        {125, 250, 1, 7, 0, "1µs / 2µs", "12%", "——"},
        {0, 0, 3, 5, 125, "0ns / 0ns", "38%", "1MHz"},
        {1, 124, 1, 1, 250, "8ns / 992ns", "50%", "500kHz"},
        {65535, 65535, 1, 0, 1, "524µs / 524µs", "100%", "125MHz"},
        {125, 250, 0, 5, 40, "1µs / 2µs", "0%", "3.13MHz"},
        {125, 250, 0, 0, 4'294'967'295u, "1µs / 2µs", "——", "0.0291Hz"},
        {125, 250, 65535, 65535, 250, "1µs / 2µs", "50%", "500kHz"},
        {125, 250, 7, 1, 250, "1µs / 2µs", "88%", "500kHz"}, // 87.5 goes to the even 88
    };
    // Row n feeds bit n; duty shares round halves to even, so 1 of 8 (12.5%) reads 12 and 3 of 8
    // (37.5%) reads 38.
    for (int bit = 0; bit < 8; ++bit) {
        const auto& r = rows[bit];
        // measured() returns the simulator, so the five values of one bit chain onto a single
        // statement.
        sim.measured(bit, Reg::BitActiveTime, r.high)
            .measured(bit, Reg::BitInactiveTime, r.low)
            .measured(bit, Reg::BitPwmActive, r.pwmHigh)
            .measured(bit, Reg::BitPwmInactive, r.pwmLow)
            .measured(bit, Reg::BitPeriod, r.period);
    }
    TPulseInForm& window = Open();
    window.PollTimeTimer(window.PollTime);
    // Kept to prove that the PWM poll leaves the frequency column untouched.
    const QStringList frequencies = Column(&TInBitRow::FreqReadout);
    for (int bit = 0; bit < 8; ++bit) {
        SCOPED_TRACE(bit);
        EXPECT_EQ(window.InBitRows[bit].PulseReadout->Caption(), QString(rows[bit].highLow));
        EXPECT_EQ(frequencies[bit], QString(rows[bit].frequency));
    }
    window.InBitModeRadios->SetItemIndex(1);
    EXPECT_EQ(window.InBitRows[0].PulseReadout->Caption(), "1µs / 2µs") << "not before the poll";
    window.PollTimeTimer(window.PollTime);
    for (int bit = 0; bit < 8; ++bit) {
        SCOPED_TRACE(bit);
        EXPECT_EQ(window.InBitRows[bit].PulseReadout->Caption(), QString(rows[bit].duty));
    }
    EXPECT_EQ(Column(&TInBitRow::FreqReadout), frequencies) << "the frequencies stay";
}

// 1 of 200 is exactly 0.5%, which rounds to the even 0; 65535 of 65536 is 99.998% and reads 100
// only through rounding.
TEST(PulseInText, DutyCycleRoundsHalvesToEven) {
    const struct {
        uint16_t high, low;
        const char* text;
    } cases[] = {{1, 7, "12%"}, {3, 5, "38%"}, {1, 1, "50%"},  {1, 0, "100%"},
                 {0, 5, "0%"},  {0, 0, "——"},  {1, 199, "0%"}, {65535, 1, "100%"}};
    for (const auto& c : cases)
        EXPECT_EQ(DutyCycleText(c.high, c.low), QString(c.text)) << c.high << " / " << c.low;
}

// A 500 kHz train sent on bit 8 arrives on bit 0 through the loopback cable.
TEST_F(PulseInTest, ALoopedBackTrainIsShownByTheRealTimer) {
    // Both sides are 125 ticks, a period of 250: 1µs / 1µs at 500kHz. Bit 1 receives nothing, so
    // its sides read 0ns and its frequency, and later its duty, show dashes.
    sim.continuousTrain(8, 125, 125);
    TPulseInForm& window = Open(0x99);
    TLabel* pulse = window.InBitRows[0].PulseReadout;
    // The window's own timer drives the polls here, not a direct call, hence the wait for the
    // text.
    EXPECT_TRUE(QTest::qWaitFor([&] { return pulse->Caption() == "1µs / 1µs"; }, 60000));
    EXPECT_EQ(window.InBitRows[0].FreqReadout->Caption(), "500kHz");
    EXPECT_EQ(window.InBitRows[1].PulseReadout->Caption(), "0ns / 0ns");
    EXPECT_EQ(window.InBitRows[1].FreqReadout->Caption(), Dashes);
    // A real click inside the second radio near its left edge, so the mode changes through Qt's
    // input path.
    QTest::mouseClick(window.InBitModeRadios->Button(1), Qt::LeftButton, {},
                      QPoint(6, window.InBitModeRadios->Button(1)->height() / 2));
    EXPECT_TRUE(QTest::qWaitFor([&] { return pulse->Caption() == "50%"; }, 60000));
    EXPECT_EQ(window.InBitRows[1].PulseReadout->Caption(), Dashes);
}

} // namespace
