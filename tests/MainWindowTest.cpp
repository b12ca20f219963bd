// The main window against the simulated card: enumeration, selection, the page guard and the
// function windows' lifetime.

#include "Clicks.h"
#include "EventUnit.h"
#include "IRQThread.h"
#include "MainUnit.h"
#include "PulseInUnit.h"
#include "PulseOutUnit.h"
#include "QtPrinters.h"
#include "SampleGlobals.h"
#include "SimCard.h"
#include "SwitchBoxUnit.h"
#include "WindowGlobals.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QPointer>
#include <QRadioButton>
#include <QTabBar>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>

#include <gtest/gtest.h>

#include <optional>

namespace {

using ZarvikSim::CardSpec;

// Each test opens the main window on its own list of simulated cards, and enumeration is over once
// Open returns. TearDown destroys the application and every window with it, and only then resets
// the window globals, so the next Open starts with none.
class MainWindowTest : public ::testing::Test {
protected:
    void Open(std::vector<CardSpec> cards) {
        // The cards must be in place before the main window is created, since its creation already
        // queries them.
        sim.withCards(std::move(cards));
        application.emplace();
        application->CreateForm(MainForm);
        MainForm->show();
    }
    void TearDown() override {
        application.reset(); // every window goes with it
        ResetWindowGlobals();
    }
    QStringList Items() const { return MainForm->CardRadios->Items(); }
    // The four captions in screen order: card number, name, the not-for-this-sample note and
    // device ID. Captions keep the \r\n that the label shows as \n.
    QStringList Labels() const {
        return {MainForm->CardNumLabel->Caption(), MainForm->CardNameLabel->Caption(),
                MainForm->ForThisSampleLabel->Caption(), MainForm->CardDIDLabel->Caption()};
    }
    // This is a real mouse click on the tab's centre because only user changes go through the page
    // guard. A change by code is not asked, as AChangeByCodeIsNotAsked shows.
    void ClickTab(TTabSheet* sheet) {
        QTabBar* tabs = MainForm->MainPages->tabBar();
        const int index = MainForm->MainPages->indexOf(sheet);
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
    }

    SimCard sim;
    std::optional<TApplication> application;
};

const QString NoCard = "<No Card Selected>";

// Each case reopens the window and calls TearDown itself, because the fixture's TearDown runs only
// once after the whole test. Items read [index] name [device ID in at least four hex digits], so
// 0x1 shows 0001 and 0x12345 shows 12345. The first card whose ID is 0x0E57 or 0x2E50 is selected.
// With neither present, the selection and CardNum stay -1 and the name label shows NoCard.
TEST_F(MainWindowTest, EnumerationCases) {
    const QString longName(300, QLatin1Char('x'));
    const struct {
        const char* name;
        std::vector<CardSpec> cards;
        QStringList items;
        int32_t selected;
        QStringList labels;
    } cases[] = {
        {"first unsupported, second supported",
         {{"Bench", 0x1234}, {"Other", 0x2E50}},
         {"[0] Bench [1234]", "[1] Other [2E50]"},
         1,
         {"CardNum\r\n1", "Name\r\nOther", "", "DeviceID\r\n2E50"}},
        {"supported cards at 2 and 3",
         {{"a", 0x1}, {"b", 0xFFFF}, {"c", 0x0E57}, {"d", 0x2E50}},
         {"[0] a [0001]", "[1] b [FFFF]", "[2] c [0E57]", "[3] d [2E50]"},
         2,
         {"CardNum\r\n2", "Name\r\nc", "", "DeviceID\r\n0E57"}},
        {"none supported",
         {{"a", 0x00FF}, {"b", 0x12345}},
         {"[0] a [00FF]", "[1] b [12345]"},
         -1,
         {"", NoCard, "", ""}},
        {"a failed query",
         {{"a", 0x0E57}, {"", 0, 2}},
         {"[0] a [0E57]", "[1] <Error 2 Querying>"},
         0,
         {"CardNum\r\n0", "Name\r\na", "", "DeviceID\r\n0E57"}},
        {"a name size of 1",
         {{"ignored", 0x0E57, 0, 1}},
         {"[0]  [0E57]"},
         0,
         {"CardNum\r\n0", "Name\r\n", "", "DeviceID\r\n0E57"}},
        {"a name size of 0",
         {{"ignored", 0x0E57, 0, 0}},
         {"[0]  [0E57]"},
         0,
         {"CardNum\r\n0", "Name\r\n", "", "DeviceID\r\n0E57"}},
        {"a name larger than the buffer",
         {{longName.toStdString(), 0x2E50}},
         {"[0] " + longName.left(255) + " [2E50]"},
         0,
         {"CardNum\r\n0", "Name\r\n" + longName.left(255), "", "DeviceID\r\n2E50"}},
        {"no card at all", {}, {}, -1, {"", NoCard, "", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Open(c.cards);
        EXPECT_EQ(Items(), c.items);
        EXPECT_EQ(MainForm->CardRadios->ItemIndex(), c.selected);
        EXPECT_EQ(CardNum, c.selected);
        EXPECT_EQ(Labels(), c.labels);
        // Selecting a card on opening also turns to the functions page; otherwise the selection
        // page stays.
        EXPECT_EQ(MainForm->MainPages->ActivePage(),
                  c.selected >= 0 ? MainForm->FunctionSheet : MainForm->SelSheet);
        TearDown();
    }
}

// The count is asked once and each card is queried once, in index order. A failed query in the
// middle does not stop the rest, and the trace holds no register access. The failed card is named
// after its error and is not supported.
TEST_F(MainWindowTest, EnumerationQueriesEachCardOnceAndTouchesNoRegister) {
    Open({{"a", 0x1234}, {"", 0, 5}, {"c", 0x0E57}});
    EXPECT_EQ(sim.trace(), (std::vector<std::string>{"GetNumCards 3", "QueryCardInfo 0 1",
                                                     "QueryCardInfo 1 0", "QueryCardInfo 2 1"}));
    EXPECT_EQ(Cards.size(), 3u);
    EXPECT_EQ(Cards[1].Name, "<Error 5 Querying>");
    EXPECT_FALSE(Cards[1].Supported);
    EXPECT_TRUE(Cards[2].Supported);
}

// Clicking a card the sample cannot use still makes it the current card and fills the labels,
// adding Not For This Sample. A card whose query failed shows device ID 0000.
TEST_F(MainWindowTest, ClickingAnUnsupportedOrFailedCardShowsIt) {
    Open({{"a", 0x00FF}, {"", 0, 2}});
    ClickRadio(MainForm->CardRadios->Button(0));
    EXPECT_EQ(CardNum, 0);
    EXPECT_EQ(Labels(), (QStringList{"CardNum\r\n0", "Name\r\na", "Not For This Sample",
                                     "DeviceID\r\n00FF"}));
    ClickRadio(MainForm->CardRadios->Button(1));
    EXPECT_EQ(Labels(), (QStringList{"CardNum\r\n1", "Name\r\n<Error 2 Querying>",
                                     "Not For This Sample", "DeviceID\r\n0000"}));
    // The label displays a bare \n where its caption holds \r\n.
    EXPECT_EQ(MainForm->CardNameLabel->text(), "Name\n<Error 2 Querying>");
}

// With an unsupported card selected, the click on the functions tab is refused. Once a supported
// card is selected, the same click goes through and that card stays current.
TEST_F(MainWindowTest, FunctionsPageIsRefusedWithoutASupportedCard) {
    Open({{"a", 0x00FF}, {"b", 0x0E57}});
    // The supported card at index 1 was selected on opening, which turned to the functions page.
    ASSERT_EQ(MainForm->MainPages->ActivePage(), MainForm->FunctionSheet);
    ClickTab(MainForm->SelSheet);
    ASSERT_EQ(MainForm->MainPages->ActivePage(), MainForm->SelSheet);

    ClickRadio(MainForm->CardRadios->Button(0)); // unsupported
    ClickTab(MainForm->FunctionSheet);
    EXPECT_EQ(MainForm->MainPages->ActivePage(), MainForm->SelSheet);

    ClickRadio(MainForm->CardRadios->Button(1));
    ClickTab(MainForm->FunctionSheet);
    EXPECT_EQ(MainForm->MainPages->ActivePage(), MainForm->FunctionSheet);
    EXPECT_EQ(CardNum, 1);
}

// With no card at all, the guard refuses as well.
TEST_F(MainWindowTest, FunctionsPageIsRefusedWithNoCardAtAll) {
    Open({});
    ClickTab(MainForm->FunctionSheet);
    EXPECT_EQ(MainForm->MainPages->ActivePage(), MainForm->SelSheet);
}

// A function window that notes its closing, in place of the windows still to come.
class TestWindow : public TForm {
public:
    // OnClose counts into the caller's counter, clears the caller's pointer and asks for Free.
    // Both references must outlive the window.
    TestWindow(TestWindow*& reference, int& closes)
        : reference_(reference)
        , closes_(closes) {
        OnClose = [this](TComponent*, TCloseAction& action) {
            ++closes_;
            reference_ = nullptr;
            action = TCloseAction::Free;
        };
    }

private:
    TestWindow*& reference_;
    int& closes_;
};

// For each button, a second click must not make a second window, and each window's transient
// parent is the main window's. Leaving the functions page then clears every global and ends the
// waiting thread at once. Destruction waits for the deferred deletes, and its expected order is
// not the opening order: Pulse Output comes before Pulse Input.
TEST_F(MainWindowTest, EachButtonOpensOneWindowAndLeavingFunctionsClosesThemInOrder) {
    Open({{"a", 0x0E57}});
    const struct {
        TButton* button;
        // Each global is read through a function because the current value is wanted at each
        // check, and EventForm is atomic and needs load().
        std::function<TForm*()> reference;
        const char* caption;
    } windows[] = {
        {MainForm->SwitchBoxButton, [] { return SwitchBoxForm; }, "Basic DIO Switch Box"},
        {MainForm->PulseInButton, [] { return PulseInForm; }, "Pulse Input"},
        {MainForm->PulseOutButton, [] { return PulseOutForm; }, "Pulse Output"},
        {MainForm->EventCountButton, [] { return EventForm.load(); }, "Event Counting"},
    };
    QStringList destroyed;
    for (const auto& window : windows) {
        QTest::mouseClick(window.button, Qt::LeftButton);
        TForm* opened = window.reference();
        ASSERT_NE(opened, nullptr) << window.caption;
        QTest::mouseClick(window.button, Qt::LeftButton);
        EXPECT_EQ(window.reference(), opened) << "one window of each kind";
        EXPECT_EQ(opened->Caption(), window.caption);
        EXPECT_TRUE(opened->isVisible());
        EXPECT_EQ(opened->windowHandle()->transientParent(), MainForm->windowHandle());
        QObject::connect(opened, &QObject::destroyed,
                         [&destroyed, caption = QString(window.caption)] { destroyed << caption; });
    }
    QTest::mouseClick(MainForm->EventCountButton, Qt::LeftButton);
    EventForm.load()->Button1Click(nullptr); // a waiting thread goes with its window
    // The thread must exist here so that a null IRQThread after leaving the page shows it ended
    // with its window.
    ASSERT_NE(IRQThread, nullptr);

    ClickTab(MainForm->SelSheet);
    EXPECT_EQ(MainForm->MainPages->ActivePage(), MainForm->SelSheet);
    for (const auto& window : windows)
        EXPECT_EQ(window.reference(), nullptr) << window.caption << " closed at once";
    EXPECT_EQ(IRQThread, nullptr);
    EXPECT_TRUE(destroyed.isEmpty()) << "destroyed after the event in hand";
    // Flushing the deferred deletes carries out the destruction that closing only scheduled.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(destroyed, (QStringList{"Basic DIO Switch Box", "Pulse Output", "Pulse Input",
                                      "Event Counting"}));
}

// An angle delta of 30 is a quarter of the 120 of a whole wheel step. Qt changes no page for it,
// so the open switch box stays.
TEST_F(MainWindowTest, ASmallWheelStepOverTheTabsClosesNothing) {
    Open({{"a", 0x0E57}});
    QTest::mouseClick(MainForm->SwitchBoxButton, Qt::LeftButton);
    ASSERT_NE(SwitchBoxForm, nullptr);
    QTabBar* tabs = MainForm->MainPages->tabBar();
    QWheelEvent wheel(QPointF(5, 5), tabs->mapToGlobal(QPointF(5, 5)), {}, {0, 30}, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(tabs, &wheel);
    EXPECT_EQ(MainForm->MainPages->ActivePage(), MainForm->FunctionSheet);
    EXPECT_NE(SwitchBoxForm, nullptr);
}

// The accessible press on the functions tab must meet the same guard when the only card is
// unsupported.
TEST_F(MainWindowTest, AssistiveTechnologyCannotLeaveCardSelectionWithoutASupportedCard) {
    Open({{"a", 0x1234}});
    QAccessibleInterface* tab =
        QAccessible::queryAccessibleInterface(MainForm->MainPages->tabBar())->child(1);
    tab->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(MainForm->MainPages->ActivePage(), MainForm->SelSheet);
}

TEST_F(MainWindowTest, OneSwitchBoxOwnedByTheMainWindowAndNewAfterClosing) {
    Open({{"a", 0x0E57}});
    // Reading the trace here empties it of the enumeration, so each later read holds only what
    // creating the switch box did.
    sim.trace();
    QTest::mouseClick(MainForm->SwitchBoxButton, Qt::LeftButton);
    TSwitchBoxForm* first = SwitchBoxForm;
    ASSERT_NE(first, nullptr);
    QTest::mouseClick(MainForm->SwitchBoxButton, Qt::LeftButton);
    EXPECT_EQ(SwitchBoxForm, first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->parentWidget(), MainForm);
    EXPECT_EQ(first->windowHandle()->transientParent(), MainForm->windowHandle())
        << "kept in front of the main window";
    // The trace shows one RelInPortL entry for two clicks, so the second click only showed the
    // existing window.
    EXPECT_EQ(sim.trace(), std::vector<std::string>{"RelInPortL 0 0x0000 0x9B000000"})
        << "created once";

    QPointer<TSwitchBoxForm> closed = first;
    first->Close();
    // Closing clears the global at once, while the window object lives until the deferred deletes
    // run.
    EXPECT_EQ(SwitchBoxForm, nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closed.isNull());
    QTest::mouseClick(MainForm->SwitchBoxButton, Qt::LeftButton);
    ASSERT_NE(SwitchBoxForm, nullptr);
    EXPECT_EQ(sim.trace(), std::vector<std::string>{"RelInPortL 0 0x0000 0x9B000000"})
        << "its creation ran again";
}

// A child window with an OnClose handler sits under the main window. Closing the main window ends
// Run with 0 without calling that handler, and the child is destroyed with the application.
TEST_F(MainWindowTest, ClosingTheMainWindowEndsWithoutTheFunctionWindowsCloseHandling) {
    Open({{"a", 0x0E57}});
    TestWindow* window = nullptr;
    int closes = 0;
    // The constructor binds a reference to the variable before it is assigned; the handler writes
    // through that reference only later, on closing.
    window = new TestWindow(window, closes);
    window->setParent(MainForm, Qt::Dialog);
    window->show();
    QPointer<TestWindow> watched = window;

    // The close is queued so that it runs inside Run's event loop.
    QTimer::singleShot(0, MainForm, [] { MainForm->Close(); });
    EXPECT_EQ(application->Run(), 0);
    EXPECT_EQ(closes, 0);
    application.reset();
    EXPECT_TRUE(watched.isNull());
}

TEST_F(MainWindowTest, LayoutAndFont) {
    Open({{"a", 0x0E57}});
    EXPECT_EQ(MainForm->Caption(), "Main");
    // The design geometry: a 72-pixel top panel across the form, 72-wide labels at its two ends,
    // and the page control starting below the panel at 72.
    EXPECT_EQ(MainForm->Panel1->BoundsRect(), QRect(0, 0, MainForm->width(), 72));
    EXPECT_EQ(MainForm->CardNumLabel->BoundsRect(), QRect(0, 0, 72, 32));
    EXPECT_EQ(MainForm->CardDIDLabel->Width(), 72);
    EXPECT_EQ(MainForm->CardDIDLabel->BoundsRect().right(), MainForm->width() - 1);
    EXPECT_EQ(MainForm->Panel3->Top(), 40);
    EXPECT_EQ(MainForm->MainPages->Top(), 72);
    EXPECT_EQ(MainForm->SwitchBoxButton->Caption(), "Basic DIO Switch Box");
    EXPECT_EQ(MainForm->EventCountButton->Top(), 104);
    EXPECT_EQ(MainForm->font().family(), SystemMessageFont()->face);

    const int buttonWidth = MainForm->PulseInButton->Width();
    // Widening the form by 40 must widen the left-and-right-anchored button by the same 40 once
    // the resize event is handled.
    MainForm->resize(MainForm->width() + 40, MainForm->height());
    QCoreApplication::processEvents();
    EXPECT_EQ(MainForm->PulseInButton->Width(), buttonWidth + 40) << "anchored left and right";
}

} // namespace
