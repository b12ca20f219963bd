// One QApplication for the whole test process, on Qt's offscreen platform unless one is chosen.

#include <QApplication>
#include <QDir>
#include <QFont>

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const QString runtimeDir = QDir::tempPath() + QStringLiteral("/zarvik-test-runtime");
    QDir().mkpath(runtimeDir);
    chmod(runtimeDir.toLocal8Bit().constData(), 0700);
    setenv("XDG_RUNTIME_DIR", runtimeDir.toLocal8Bit().constData(), 1);
    // The simulated card takes its settings from the tests alone.
    unsetenv("ZARVIK_SIM_CARDS");
    unsetenv("ZARVIK_SIM_TRACE");

    QApplication application(argc, argv);
    // The windows' pixel positions as laid out hold for a face no larger than the layout's design
    // metrics (6 pixels average character width, 13 pixels text height): 7-point Liberation Sans.
    QFont designFace(QStringLiteral("Liberation Sans"));
    designFace.setPixelSize(9);
    QApplication::setFont(designFace);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
