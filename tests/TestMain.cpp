// One QApplication for the whole test process, on Qt's offscreen platform unless one is chosen.

#include "Environment.h"
#include "SimCardSettings.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QFontDatabase>

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>
#include <utility>

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM"))
        SetEnvironment("QT_QPA_PLATFORM", "offscreen");
    const QString runtimeDir = QDir::tempPath() + QStringLiteral("/zarvik-test-runtime");
    QDir().mkpath(runtimeDir);
    chmod(runtimeDir.toLocal8Bit().constData(), 0700);
    SetEnvironment("XDG_RUNTIME_DIR", runtimeDir.toLocal8Bit().constData());
    ClearSimCardSettings();

    QApplication application(argc, argv);
    // A system that does not list the fonts packages' faces (Qt on Windows, under Wine) gets the
    // files themselves.
    const QStringList families = QFontDatabase::families();
    for (const auto& [family, file] : {std::pair{"Liberation Sans", ZARVIK_DESIGN_FACE_FILE},
                                       std::pair{"DejaVu Sans", ZARVIK_WIDE_FACE_FILE}})
        if (!families.contains(QLatin1String(family)))
            QFontDatabase::addApplicationFont(QString::fromLatin1(file));
    // The windows' pixel positions as laid out hold for a face no larger than the layout's design
    // metrics (6 pixels average character width, 13 pixels text height): 7-point Liberation Sans.
    QFont designFace(QStringLiteral("Liberation Sans"));
    designFace.setPixelSize(9);
    QApplication::setFont(designFace);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
