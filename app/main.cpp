#include "ApplicationIcon.h"
#include "MainUnit.h"

#include <QApplication>
#include <QIcon>

int main(int /*argc*/, char* argv[]) {
    // The program reads no command line: Qt sees the program's name only, not options such as
    // -platform, -style or -reverse.
    int qtArgc = 1;
    QApplication qtApplication(qtArgc, argv);
    // Desktops group the windows under the installed desktop entry and its icon.
    QApplication::setApplicationName(QStringLiteral("zarvik-dio"));
    QGuiApplication::setDesktopFileName(QStringLiteral("zarvik-dio"));
    QApplication::setWindowIcon(ApplicationIcon());
    int exitCode = 0;
    {
        TApplication application;
        application.CreateForm(MainForm);
        exitCode = application.Run();
    } // every window goes with the application object, before the card table
    return exitCode;
}
