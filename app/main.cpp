#include "ApplicationIdentity.h"
#include "MainUnit.h"

#include <QApplication>

int main(int /*argc*/, char* argv[]) {
    // The program reads no command line: Qt sees the program's name only, not options such as
    // -platform, -style or -reverse.
    int qtArgc = 1;
    QApplication qtApplication(qtArgc, argv);
    SetApplicationIdentity();
    int exitCode = 0;
    {
        TApplication application;
        application.CreateForm(MainForm);
        SetWindowIconAfterFirstPaint(MainForm);
        exitCode = application.Run();
    } // every window goes with the application object, before the card table
    return exitCode;
}
