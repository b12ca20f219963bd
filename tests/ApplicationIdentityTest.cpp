// The program's name, desktop entry and icon.

#include "ApplicationIdentity.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

TEST(ApplicationIdentity, NamesTheDesktopEntry) {
    SetApplicationIdentity();
    EXPECT_EQ(QApplication::applicationName(), "zarvik-dio");
    EXPECT_EQ(QGuiApplication::desktopFileName(), "zarvik-dio");
}

TEST(ApplicationIdentity, TheIconComesAfterTheFirstPaintingAndDrawsAtAnySize) {
    QWidget window;
    SetWindowIconAfterFirstPaint(&window);
    QCoreApplication::processEvents();
    EXPECT_TRUE(QApplication::windowIcon().isNull()) << "nothing painted yet";
    window.show();
    // A hang guard only: the icon follows the first painting within an event-loop pass or two.
    EXPECT_TRUE(QTest::qWaitFor([] { return !QApplication::windowIcon().isNull(); }, 60'000));
    const QIcon icon = QApplication::windowIcon();
    EXPECT_EQ(window.windowIcon().cacheKey(), icon.cacheKey()) << "every window shows it";
    for (const int size : {16, 48, 256}) {
        SCOPED_TRACE(size);
        const QImage image = icon.pixmap(size).toImage();
        ASSERT_EQ(image.size(), QSize(size, size)) << "the SVG icon engine draws it";
        EXPECT_NE(image.pixel(size / 2, size / 2), image.pixel(0, 0)) << "something drawn";
    }
}

} // namespace
