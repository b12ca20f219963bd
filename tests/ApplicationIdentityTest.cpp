// The program's name, desktop entry and icon.

#include "ApplicationIdentity.h"
#include "ProgramIcon.h"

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
    EXPECT_EQ(window.windowIcon().cacheKey(), QApplication::windowIcon().cacheKey())
        << "every window shows it";
}

// The icon the program draws is the one the desktop shows, drawn from the installed SVG by Qt's
// SVG icon engine, at every size: the two differ only in the antialiasing of a few pixels on the
// card's rounded corners, whose arcs the SVG renderer approximates a little differently.
TEST(ApplicationIdentity, TheWindowIconIsTheDesktopsIcon) {
    const QIcon svg(QStringLiteral(ZARVIK_ICON_SVG));
    for (const int size : {16, 32, 48, 64, 256}) {
        SCOPED_TRACE(size);
        const QImage drawn =
            ProgramIcon().pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
        const QImage expected = svg.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(drawn.size(), QSize(size, size));
        ASSERT_EQ(expected.size(), QSize(size, size)) << "the SVG icon engine draws it";
        int64_t difference = 0;
        int unlike = 0; // pixels with a channel off by more than an eighth
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const QRgb a = drawn.pixel(x, y);
                const QRgb b = expected.pixel(x, y);
                int largest = 0;
                for (const int d : {qRed(a) - qRed(b), qGreen(a) - qGreen(b), qBlue(a) - qBlue(b),
                                    qAlpha(a) - qAlpha(b)}) {
                    difference += std::abs(d);
                    largest = std::max(largest, std::abs(d));
                }
                unlike += largest > 32;
            }
        EXPECT_LT(double(difference) / (size * size * 4), 1.0) << "mean difference per channel";
        EXPECT_LE(unlike, size * size / 200) << "pixels that differ visibly";
        EXPECT_NE(drawn.pixel(size / 2, size / 2), drawn.pixel(0, 0)) << "something drawn";
    }
}

} // namespace
