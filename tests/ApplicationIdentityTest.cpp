// The program's name, desktop entry and icon.

#include "ApplicationIdentity.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

namespace {

TEST(ApplicationIdentity, NamesTheDesktopEntryAndDrawsTheIconAtAnySize) {
    SetApplicationIdentity();
    EXPECT_EQ(QApplication::applicationName(), "zarvik-dio");
    EXPECT_EQ(QGuiApplication::desktopFileName(), "zarvik-dio");
    const QIcon icon = QApplication::windowIcon();
    for (const int size : {16, 48, 256}) {
        SCOPED_TRACE(size);
        const QImage image = icon.pixmap(size).toImage();
        ASSERT_EQ(image.size(), QSize(size, size)) << "the SVG icon engine draws it";
        EXPECT_NE(image.pixel(size / 2, size / 2), image.pixel(0, 0)) << "something drawn";
    }
}

} // namespace
