#include "ApplicationIdentity.h"

#include <QApplication>
#include <QIcon>

void SetApplicationIdentity() {
    QApplication::setApplicationName(QStringLiteral("zarvik-dio"));
    QGuiApplication::setDesktopFileName(QStringLiteral("zarvik-dio"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/zarvik-dio.svg")));
}
