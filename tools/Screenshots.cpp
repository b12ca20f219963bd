// Renders every window on the simulated card into PNG files for the README:
//   zarvik-screenshots DIR [FACE PIXELS]
// FACE and PIXELS stand in for the desktop's font (default: the one this machine gives).

#include "ApplicationIdentity.h"
#include "EventUnit.h"
#include "IRQThread.h"
#include "MainUnit.h"
#include "PulseInUnit.h"
#include "PulseOutUnit.h"
#include "RegisterMap.h"
#include "SimControl.h"
#include "SwitchBoxUnit.h"
#include "Timer.h"
#include "Zarvik.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPixmap>

#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

namespace {

void RunEventLoopFor(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void RunEventLoopUntil(const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

bool Save(QWidget* window, const QString& path) {
    RunEventLoopFor(50);
    const bool saved = window->grab().save(path);
    std::printf("%s %s\n", saved ? "wrote" : "FAILED", qPrintable(path));
    return saved;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 4) {
        std::fprintf(stderr, "usage: %s DIR [FACE PIXELS]\n", argv[0]);
        return 2;
    }
    int qtArgc = 1;
    QApplication qtApplication(qtArgc, argv);
    SetApplicationIdentity();
    if (argc == 4) {
        QFont face(QString::fromLocal8Bit(argv[2]));
        face.setPixelSize(std::atoi(argv[3]));
        QApplication::setFont(face);
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(dir.path());
    const QString suffix = argc == 4 ? QStringLiteral("-%1px").arg(argv[3]) : QString();
    bool ok = true;
    {
        TApplication application;
        application.CreateForm(MainForm);
        MainForm->Show();
        ok &= Save(MainForm, dir.filePath("main-window" + suffix + ".png"));

        // Switch box: port B switched, seen on port A through the loopback.
        RelOutPortB(0, Reg::PortConfig, 0x91); // A input, B output, C high output, C low input
        RelOutPortB(0, Reg::PortB, 0x5A);
        RelOutPortB(0, Reg::PortC, 0x30);
        MainForm->SwitchBoxButton->OnClick(nullptr);
        SwitchBoxForm->ReadTimeTimer(nullptr);
        ok &= Save(SwitchBoxForm, dir.filePath("switch-box" + suffix + ".png"));

        // Pulse output opens (port B an output) and sends three trains, measured by pulse input.
        MainForm->PulseOutButton->OnClick(nullptr);
        PulseOutForm->GoButtonClick(PulseOutForm->GoButton0); // 500 kHz, 50 %
        SendPulse(9, 256, true, 375, 125, false);             // 250 kHz, 75 %
        SendPulse(10, 256, true, 62'500, 62'500, false);      // 1 kHz
        PulseOutForm->PulseDirCombo->SetItemIndex(1);
        ok &= Save(PulseOutForm, dir.filePath("pulse-output" + suffix + ".png"));
        MainForm->PulseInButton->OnClick(nullptr);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        PulseInForm->PollTimeTimer(nullptr);
        ok &= Save(PulseInForm, dir.filePath("pulse-input" + suffix + ".png"));

        // Event counting: three interrupts, the flash run out: blue on black.
        MainForm->EventCountButton->OnClick(nullptr);
        TEventForm* events = EventForm;
        events->Button1Click(nullptr);
        ZarvikSim::RaiseInterrupts(0, 3);
        RunEventLoopUntil([] { return IRQCount >= 3; });
        RunEventLoopUntil([events] { return !events->FlashTime->isActive(); });
        ok &= Save(events, dir.filePath("event-counting" + suffix + ".png"));
    }
    return ok ? 0 : 1;
}
