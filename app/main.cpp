#include "MainUnit.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication qtApplication(argc, argv);
    int exitCode = 0;
    {
        TApplication application;
        application.CreateForm(MainForm);
        exitCode = application.Run();
    } // every window goes with the application object, before the card table
    return exitCode;
}
