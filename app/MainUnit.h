#pragma once

// The application: the main window lists the cards, keeps the selection (CardNum) and opens the
// function windows, at most one of each, owned by it and closed when the user goes back to the
// card selection. The function windows (windows/) talk to the selected card through the driver
// library (device/) and share the helpers of shared/; all of them stand on platform/, a small
// form library over Qt Widgets.

#include "ComCtrls.h"
#include "Forms.h"
#include "StdCtrls.h"

class TMainForm : public TForm {
public:
    explicit TMainForm(QWidget* owner = nullptr);

    void FormCreate(TComponent* sender);
    void CardRadiosClick(TComponent* sender);
    void MainPagesChanging(TComponent* sender, bool& allowChange);
    void SwitchBoxButtonClick(TComponent* sender);
    void PulseInButtonClick(TComponent* sender);
    void PulseOutButtonClick(TComponent* sender);
    void EventCountButtonClick(TComponent* sender);

    // Opens the function window of a kind, or brings the open one to the front, and activates it.
    // The reference is the window's global: a pointer, or an atomic one that another thread reads.
    template <class Reference> void ShowFunctionWindow(Reference& reference) {
        if (!reference)
            Application->CreateForm(reference);
        TForm* window = reference;
        window->Hide();
        window->Show();
        window->SetFocus();
    }

    TPanel* Panel1;
    TPanel* Panel2;
    TLabel* CardNumLabel;
    TLabel* CardNameLabel;
    TPanel* Panel3;
    TLabel* ForThisSampleLabel;
    TLabel* CardDIDLabel;
    TPageControl* MainPages;
    TTabSheet* SelSheet;
    TRadioGroup* CardRadios;
    TTabSheet* FunctionSheet;
    TButton* SwitchBoxButton;
    TButton* PulseInButton;
    TButton* PulseOutButton;
    TButton* EventCountButton;

private:
    void LayOut();
    void CloseFunctionWindows();
};

extern TMainForm* MainForm;
