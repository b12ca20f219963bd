/*
 * Builds the main window's controls in code, wires their handlers, and runs the card selection and
 * the opening and closing of the function windows. FormCreate fills the radio group from Cards
 * after LoadCards and preselects the first supported card. CardRadiosClick copies the selection
 * into CardNum and the four labels. MainPagesChanging keeps the selection page open until a
 * supported card is chosen, and closes every open function window when the user leaves the
 * functions page.
 */
#include "MainUnit.h"

#include "Builder.h"
#include "EventUnit.h"
#include "PulseInUnit.h"
#include "PulseOutUnit.h"
#include "SampleGlobals.h"
#include "SwitchBoxUnit.h"

// Set when the application creates the form through CreateForm, as main does; null before that.
TMainForm* MainForm = nullptr;

namespace {

// Each card label starts at 72 × 32 with an empty caption; its align decides where it sits in its
// row.
TLabel* MakeCardLabel(QWidget* panel, const char* name, TAlign align) {
    auto* label = MakeLabel(panel, name, {0, 0, 72, 32}, QString());
    label->SetAlign(align);
    return label;
}

// The button starts at x 8 and is 168 wide, anchored on both sides so it stretches with the sheet;
// the callers step the tops by 32 (8, 40, 72, 104).
TButton* MakeFunctionButton(QWidget* sheet, const char* name, int top, const char* caption) {
    auto* button = Make<TButton>(sheet, name, {8, top, 168, 24});
    button->SetCaption(QString::fromLatin1(caption));
    button->SetAnchors(akLeft | akTop | akRight);
    return button;
}

// A row is 32 high and as wide as its parent at creation, anchored left and right so it keeps that
// width.
TPanel* MakeRow(TControl* parent, const char* name, int top) {
    auto* row = Make<TPanel>(parent->Widget(), name, {0, top, parent->Width(), 32});
    row->SetAnchors(akLeft | akTop | akRight);
    return row;
}

} // namespace

TMainForm::TMainForm(QWidget* owner)
    : TForm(owner) {
    // The handlers below are assigned to controls that LayOut creates, so LayOut must run first.
    LayOut();
    OnCreate = Handler(this, &TMainForm::FormCreate);
    CardRadios->OnClick = Handler(this, &TMainForm::CardRadiosClick);
    MainPages->OnChanging = Handler(this, &TMainForm::MainPagesChanging);
    SwitchBoxButton->OnClick = Handler(this, &TMainForm::SwitchBoxButtonClick);
    PulseInButton->OnClick = Handler(this, &TMainForm::PulseInButtonClick);
    PulseOutButton->OnClick = Handler(this, &TMainForm::PulseOutButtonClick);
    EventCountButton->OnClick = Handler(this, &TMainForm::EventCountButtonClick);
}

void TMainForm::LayOut() {
    setObjectName(QStringLiteral("MainForm"));
    SetCaption(QStringLiteral("Main"));
    SetOuterSize(200, 411);
    SetPosition(TPosition::ScreenCenter);

    Panel1 = Make<TPanel>(this, "Panel1", {0, 0, width(), 72});
    Panel1->SetAlign(TAlign::Top);
    Panel2 = MakeRow(Panel1, "Panel2", 8);
    CardNumLabel = MakeCardLabel(Panel2, "CardNumLabel", TAlign::Left);
    CardNameLabel = MakeCardLabel(Panel2, "CardNameLabel", TAlign::Client);
    Panel3 = MakeRow(Panel1, "Panel3", 40);
    ForThisSampleLabel = MakeCardLabel(Panel3, "ForThisSampleLabel", TAlign::Client);
    CardDIDLabel = MakeCardLabel(Panel3, "CardDIDLabel", TAlign::Right);

    MainPages = Make<TPageControl>(this, "MainPages");
    MainPages->SetAlign(TAlign::Client);
    // Sheets are made without a parent; AddPage places them in the page control.
    SelSheet = Make<TTabSheet>(nullptr, "SelSheet");
    SelSheet->SetCaption(QStringLiteral("Card Selection"));
    MainPages->AddPage(SelSheet);
    CardRadios = Make<TRadioGroup>(SelSheet, "CardRadios");
    CardRadios->SetAlign(TAlign::Client);
    FunctionSheet = Make<TTabSheet>(nullptr, "FunctionSheet");
    FunctionSheet->SetCaption(QStringLiteral("Functions"));
    MainPages->AddPage(FunctionSheet);
    SwitchBoxButton =
        MakeFunctionButton(FunctionSheet, "SwitchBoxButton", 8, "Basic DIO Switch Box");
    PulseInButton = MakeFunctionButton(FunctionSheet, "PulseInButton", 40, "Pulse Input (Port A)");
    PulseOutButton =
        MakeFunctionButton(FunctionSheet, "PulseOutButton", 72, "Pulse Output (Port B)");
    EventCountButton = MakeFunctionButton(FunctionSheet, "EventCountButton", 104, "Event Counting");
    MainPages->SetActivePage(FunctionSheet);
}

void TMainForm::FormCreate(TComponent*) {
    ApplySystemFont(Font());
    // A negative result is treated throughout as no card chosen.
    const int32_t firstSupported = LoadCards();
    for (size_t n = 0; n < Cards.size(); ++n)
        CardRadios->AddItem(CardItemText(n));
    CardNum = firstSupported;
    CardRadios->SetItemIndex(firstSupported);
    if (firstSupported >= 0) {
        MainPages->SetActivePage(FunctionSheet);
    } else {
        // The handler is called directly so the labels show the no-card text before the selection
        // page opens.
        CardRadiosClick(CardRadios);
        MainPages->SetActivePage(SelSheet);
    }
}

void TMainForm::CardRadiosClick(TComponent*) {
    // CardNum follows the radio index; a negative index means nothing is selected.
    CardNum = CardRadios->ItemIndex();
    const int32_t selected = CardNum;
    if (selected < 0) {
        CardNumLabel->SetCaption(QString());
        CardNameLabel->SetCaption(QStringLiteral("<No Card Selected>"));
        ForThisSampleLabel->SetCaption(QString());
        CardDIDLabel->SetCaption(QString());
        return;
    }
    const TCardData& card = Cards[size_t(selected)];
    // The line break puts the heading above the value, e.g. card 2 shows "CardNum" over "2".
    CardNumLabel->SetCaption(QStringLiteral("CardNum\r\n") + QString::number(selected));
    CardNameLabel->SetCaption(QStringLiteral("Name\r\n") + card.Name);
    CardDIDLabel->SetCaption(QStringLiteral("DeviceID\r\n") + DeviceIdText(card.DeviceID));
    ForThisSampleLabel->SetCaption(card.Supported ? QString()
                                                  : QStringLiteral("Not For This Sample"));
}

// A false allowChange keeps the current page. For example, CardNum 1 with Cards[1].Supported false
// keeps the selection page; the size check also refuses an index past the end of Cards.
void TMainForm::MainPagesChanging(TComponent*, bool& allowChange) {
    if (MainPages->ActivePage() == SelSheet) {
        const int32_t selected = CardNum;
        allowChange =
            selected >= 0 && size_t(selected) < Cards.size() && Cards[size_t(selected)].Supported;
    } else if (MainPages->ActivePage() == FunctionSheet) {
        // Leaving the functions page closes every function window that has been created.
        CloseFunctionWindows();
    }
}

// A null entry is a window that was never created and is skipped.
void TMainForm::CloseFunctionWindows() {
    for (TForm* window : {static_cast<TForm*>(SwitchBoxForm), static_cast<TForm*>(PulseOutForm),
                          static_cast<TForm*>(PulseInForm), static_cast<TForm*>(EventForm)})
        if (window)
            window->Close();
}

void TMainForm::SwitchBoxButtonClick(TComponent*) {
    ShowFunctionWindow(SwitchBoxForm);
}

void TMainForm::PulseInButtonClick(TComponent*) {
    ShowFunctionWindow(PulseInForm);
}

void TMainForm::PulseOutButtonClick(TComponent*) {
    ShowFunctionWindow(PulseOutForm);
}

void TMainForm::EventCountButtonClick(TComponent*) {
    ShowFunctionWindow(EventForm);
}
