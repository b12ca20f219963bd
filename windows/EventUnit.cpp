#include "EventUnit.h"

#include "Builder.h"
#include "CardOperations.h"
#include "IRQThread.h"
#include "InterruptCount.h"
#include "ReadoutTexts.h"
#include "RegisterMap.h"
#include "SampleGlobals.h"
#include "Timer.h"
#include "WinApi.h"
#include "Zarvik.h"

#include <system_error>

// On a cache line of its own: the worker reads it at every report, while the user-interface thread
// writes the count beside it at every message.
alignas(64) std::atomic<TEventForm*> EventForm{nullptr};
std::unique_ptr<TIRQThread> IRQThread;
int64_t IRQCount = 0;

namespace {

constexpr int MaxFlashLevel = 255;
const QColor FlashBackground(255, 255, 255); // COLORREF 00FFFFFFh
const QColor CountText(0, 0, 255);           // COLORREF 00FF0000h: blue

TButton* MakeButton(QWidget* parent, const char* name, const QRect& bounds, const char* caption) {
    auto* button = Make<TButton>(parent, name, bounds);
    button->SetCaption(QString::fromUtf8(caption));
    return button;
}

TGroupBox* MakeGroup(QWidget* panel, const char* name, int top, const char* caption) {
    auto* box = Make<TGroupBox>(panel, name, {8, top, 184, 48});
    box->SetCaption(QString::fromLatin1(caption));
    return box;
}

// The three cells of a register group, left to right.
QRect Cell(int column) {
    return {8 + 56 * column, 16, 56, 24};
}

QColor Grey(int level) {
    return QColor(level, level, level);
}

} // namespace

QString IRQThreadStatusText(uintptr_t wParam, intptr_t lParam) {
    if (wParam != 0)
        return QStringLiteral("Waiting For IRQs");
    return WaitEndText(uint32_t(lParam));
}

TEventForm::TEventForm(QWidget* owner)
    : TForm(owner) {
    LayOut();
    OnCreate = Handler(this, &TEventForm::FormCreate);
    OnClose = Handler(this, &TEventForm::FormClose);
    SetMessageHandler(WM_IRQOCCURRED, Handler(this, &TEventForm::WMIRQOccurred));
    SetMessageHandler(WM_IRQTHREADSTATUS, Handler(this, &TEventForm::WMIRQThreadStatus));
}

TEventForm::~TEventForm() {
    // At program end the window goes without its close handling. A window closed earlier ended
    // its detection then: a thread running now reports to the window that came after it.
    if (EventForm != this)
        return;
    EndDetection();
    EventForm = nullptr;
}

void TEventForm::LayOut() {
    setObjectName(QStringLiteral("EventForm"));
    SetCaption(QStringLiteral("Event Counting"));
    SetOuterSize(208, 539);

    AnchorPanel = Make<TPanel>(this, "AnchorPanel", rect());
    AnchorPanel->SetAlign(TAlign::Client);
    QWidget* panel = AnchorPanel;
    // Created in the tab order: the buttons, then the groups from top to bottom.
    Button1 = MakeButton(panel, "Button1", {8, 8, 184, 24}, "Detect IRQs");
    Button2 = MakeButton(panel, "Button2", {8, 40, 184, 24}, "Abort Detect");
    GroupBox1 = MakeGroup(panel, "GroupBox1", 72, "Base+28");
    DisableButton28 = MakeButton(GroupBox1, "DisableButton28", Cell(2), "&Disable");
    EnableButton28 = MakeButton(GroupBox1, "EnableButton28", Cell(0), "&Enable");
    BurstButton28 = MakeButton(GroupBox1, "BurstButton28", Cell(1), "&Burst");
    GroupBox2 = MakeGroup(panel, "GroupBox2", 128, "Base+30");
    EnableButton30 = MakeButton(GroupBox2, "EnableButton30", Cell(0), "Enable");
    DisableButton30 = MakeButton(GroupBox2, "DisableButton30", Cell(1), "Disable");
    ReadButton30 = MakeButton(GroupBox2, "ReadButton30", Cell(2), "Read");
    GroupBox3 = MakeGroup(panel, "GroupBox3", 184, "Base+40");
    EnableButton40 = MakeButton(GroupBox3, "EnableButton40", Cell(0), "Enable");
    DisableButton40 = MakeButton(GroupBox3, "DisableButton40", Cell(1), "Disable");
    ReadButton40 = MakeButton(GroupBox3, "ReadButton40", Cell(2), "Read");
    GroupBox4 = MakeGroup(panel, "GroupBox4", 240, "Base+60");
    EnableButton60 = MakeButton(GroupBox4, "EnableButton60", Cell(0), "Enable");
    DisableButton60 = MakeButton(GroupBox4, "DisableButton60", Cell(1), "Disable");
    ReadButton60 = MakeButton(GroupBox4, "ReadButton60", Cell(2), "Read");
    GroupBox5 = MakeGroup(panel, "GroupBox5", 296, "Per Bit");
    EnableButtonBit = MakeButton(GroupBox5, "EnableButtonBit", Cell(0), "Enable");
    DisableButtonBit = MakeButton(GroupBox5, "DisableButtonBit", Cell(1), "Disable");
    ReadButtonBit = MakeButton(GroupBox5, "ReadButtonBit", Cell(2), "Read");
    IRQThreadStatusLabel = MakeLabel(panel, "IRQThreadStatusLabel", {8, 352, 184, 16}, QString());
    IRQLabel = MakeLabel(panel, "IRQLabel", {8, 376, 184, 80}, QString());
    IRQLabel->SetCoalescedDisplay(true); // an interrupt storm changes it millions of times a second
    for (QObject* child : panel->children())
        if (auto* control = dynamic_cast<TControl*>(child))
            control->SetAnchors(akLeft | akTop | akRight);

    Button1->OnClick = Handler(this, &TEventForm::Button1Click);
    Button2->OnClick = Handler(this, &TEventForm::Button2Click);
    EnableButton28->OnClick = Handler(this, &TEventForm::EnableButton28Click);
    BurstButton28->OnClick = Handler(this, &TEventForm::BurstButton28Click);
    DisableButton28->OnClick = Handler(this, &TEventForm::DisableButton28Click);
    EnableButton30->OnClick = Handler(this, &TEventForm::EnableButton30Click);
    DisableButton30->OnClick = Handler(this, &TEventForm::DisableButton30Click);
    ReadButton30->OnClick = Handler(this, &TEventForm::ReadButton30Click);
    EnableButton40->OnClick = Handler(this, &TEventForm::EnableButton40Click);
    DisableButton40->OnClick = Handler(this, &TEventForm::DisableButton40Click);
    ReadButton40->OnClick = Handler(this, &TEventForm::ReadButton40Click);
    EnableButton60->OnClick = Handler(this, &TEventForm::EnableButton60Click);
    DisableButton60->OnClick = Handler(this, &TEventForm::DisableButton60Click);
    ReadButton60->OnClick = Handler(this, &TEventForm::ReadButton60Click);
    EnableButtonBit->OnClick = Handler(this, &TEventForm::EnableButtonBitClick);
    DisableButtonBit->OnClick = Handler(this, &TEventForm::DisableButtonBitClick);

    FlashTime = MakeTimer(this, "FlashTime", 15, Handler(this, &TEventForm::FlashTimeTimer));
}

void TEventForm::FormCreate(TComponent*) {
    ApplySystemFont(Font());
    // The count is read from across the room: a large face in its large label, smaller only
    // where a long count would not fit.
    constexpr double CountScale = 2.5;
    IRQLabel->SetLargeFont(CountScale);
}

void TEventForm::FormClose(TComponent*, TCloseAction& action) {
    EndDetection();
    EventForm = nullptr;
    action = TCloseAction::Free;
}

void TEventForm::StopIRQThread() {
    IRQThread.reset(); // clears the reference, then returns once the thread has ended
}

void TEventForm::EndDetection() {
    StopIRQThread();
    HandleWaitingMessages();
}

void TEventForm::Button1Click(TComponent*) {
    if (IRQThread)
        return;
    // What earlier threads reported is handled first: the new thread starts with an empty queue,
    // so that its end status always finds room, wherever a stop finds it.
    HandleWaitingMessages();
    try {
        IRQThread = TThread::CreateRunning<TIRQThread>();
    } catch (const std::system_error& error) {
        // The system would not start a thread: nothing waits, and the status says why.
        IRQThreadStatusLabel->SetCaption(IRQThreadStatusText(0, error.code().value()));
    }
}

void TEventForm::Button2Click(TComponent*) {
    if (IRQThread)
        StopIRQThread();
    else
        AbortRequest(CardNum);
}

void TEventForm::WMIRQOccurred(TMessage& message) {
    message.Result = 0;
    IRQCount = CountedOneMore(IRQCount);
    IRQLabel->SetCaption(QString::number(IRQCount));
    IRQLabel->SetColor(FlashBackground);
    IRQLabel->SetFontColor(CountText);
    FlashTime->SetTag(MaxFlashLevel);
    FlashTime->SetEnabled(true);
}

void TEventForm::WMIRQThreadStatus(TMessage& message) {
    message.Result = 0;
    IRQThreadStatusLabel->SetCaption(IRQThreadStatusText(message.WParam, message.LParam));
}

void TEventForm::FlashTimeTimer(TComponent*) {
    const int32_t level = FlashTime->Tag();
    if (level == 0) {
        FlashTime->SetEnabled(false);
        return;
    }
    FlashTime->SetTag(level / 2);
    IRQLabel->SetColor(Grey(level / 2));
}

void TEventForm::EnableButton28Click(TComponent*) {
    EnableButton28->SetFocus();
    RelOutPortB(CardNum, Reg::Reg28, 0xFF);
}

void TEventForm::BurstButton28Click(TComponent*) {
    BurstButton28->SetFocus();
    RelOutPortB(CardNum, Reg::Reg28, 0xFF);
    Sleep(1);
    RelOutPortB(CardNum, Reg::Reg28, 0x00);
    Sleep(1);
    RelOutPortB(CardNum, Reg::Reg28, 0x00);
}

void TEventForm::DisableButton28Click(TComponent*) {
    DisableButton28->SetFocus();
    RelOutPortB(CardNum, Reg::Reg28, 0x00);
}

void TEventForm::EnableButton30Click(TComponent*) {
    RelOutPortL(CardNum, Reg::Reg30, 0xFFFFFFFF);
}

void TEventForm::DisableButton30Click(TComponent*) {
    RelOutPortL(CardNum, Reg::Reg30, 0x00000000);
}

void TEventForm::ReadButton30Click(TComponent*) {
    RelInPortL(CardNum, Reg::Reg30);
}

void TEventForm::EnableButton40Click(TComponent*) {
    RelOutPortL(CardNum, Reg::Reg40, 0xFFFFFFFF);
}

void TEventForm::DisableButton40Click(TComponent*) {
    RelOutPortL(CardNum, Reg::Reg40, 0x00000000);
}

void TEventForm::ReadButton40Click(TComponent*) {
    RelInPortL(CardNum, Reg::Reg40);
}

void TEventForm::EnableButton60Click(TComponent*) {
    RelOutPortB(CardNum, Reg::Reg60, 0xFF);
}

void TEventForm::DisableButton60Click(TComponent*) {
    RelOutPortB(CardNum, Reg::Reg60, 0x00);
}

void TEventForm::ReadButton60Click(TComponent*) {
    RelInPortL(CardNum, Reg::Reg60); // 32 bits, although it is written with 8
}

void TEventForm::EnableButtonBitClick(TComponent*) {
    WriteBitEvents(Reg::BitEventEnable, Reg::BitCountEventEnable);
}

void TEventForm::DisableButtonBitClick(TComponent*) {
    WriteBitEvents(0x00, 0x00);
}
