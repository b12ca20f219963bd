#pragma once

#include "Forms.h"

#include <atomic>
#include <cstdint>
#include <memory>

class TButton;
class TGroupBox;
class TIRQThread;
class TLabel;
class TPanel;
class TTimer;

// Starts and stops the interrupt wait thread, counts and flashes the interrupts it reports, shows
// its status, and writes the card's event registers.
class TEventForm : public TForm {
public:
    explicit TEventForm(QWidget* owner = nullptr);
    // At program end the window goes without its close handling: the thread ends first here.
    ~TEventForm() override;

    void FormCreate(TComponent* sender);
    void FormClose(TComponent* sender, TCloseAction& action);
    void Button1Click(TComponent* sender);
    void Button2Click(TComponent* sender);
    void WMIRQOccurred(TMessage& message);
    void WMIRQThreadStatus(TMessage& message);
    void FlashTimeTimer(TComponent* sender);
    void EnableButton28Click(TComponent* sender);
    void BurstButton28Click(TComponent* sender);
    void DisableButton28Click(TComponent* sender);
    void EnableButton30Click(TComponent* sender);
    void DisableButton30Click(TComponent* sender);
    void ReadButton30Click(TComponent* sender);
    void EnableButton40Click(TComponent* sender);
    void DisableButton40Click(TComponent* sender);
    void ReadButton40Click(TComponent* sender);
    void EnableButton60Click(TComponent* sender);
    void DisableButton60Click(TComponent* sender);
    void ReadButton60Click(TComponent* sender);
    void EnableButtonBitClick(TComponent* sender);
    void DisableButtonBitClick(TComponent* sender);

    TPanel* AnchorPanel;
    TButton* Button1;
    TButton* Button2;
    TGroupBox* GroupBox1;
    TButton* EnableButton28;
    TButton* BurstButton28;
    TButton* DisableButton28;
    TGroupBox* GroupBox2;
    TButton* EnableButton30;
    TButton* DisableButton30;
    TButton* ReadButton30;
    TGroupBox* GroupBox3;
    TButton* EnableButton40;
    TButton* DisableButton40;
    TButton* ReadButton40;
    TGroupBox* GroupBox4;
    TButton* EnableButton60;
    TButton* DisableButton60;
    TButton* ReadButton60;
    TGroupBox* GroupBox5;
    TButton* EnableButtonBit;
    TButton* DisableButtonBit;
    TButton* ReadButtonBit;
    TLabel* IRQThreadStatusLabel;
    TLabel* IRQLabel;
    TTimer* FlashTime;

private:
    void LayOut();
    void StopIRQThread();
    // After the thread has ended: every interrupt it reported is counted before the window goes.
    void EndDetection();
};

// The interrupt wait thread reads the window's reference at each report.
extern std::atomic<TEventForm*> EventForm;
extern std::unique_ptr<TIRQThread> IRQThread;
// Interrupts reported since program start, across threads and windows; stops at its largest value.
extern int64_t IRQCount;

// The status text of the thread's status message.
QString IRQThreadStatusText(uintptr_t wParam, intptr_t lParam);
