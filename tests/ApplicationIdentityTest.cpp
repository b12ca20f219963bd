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

// What the desktop shows at `size`, and how far another renderer's antialiasing may take it from
// the program's drawing: the mean difference per channel, and the share of pixels that differ
// visibly (at most one in so many). On Linux the installed SVG drawn by Qt's SVG icon engine: the
// two differ only in a few pixels on the card's rounded corners, whose arcs it approximates a
// little differently. On Windows the program file's icon, which the build draws from the same SVG
// with librsvg: at 16 and 32 pixels it also shades a few edge pixels of the pulse line differently
// (3 % of them at 16).
struct TDesktopIcon {
    QImage Image;
    double MeanDifference;
    int PixelsPerVisibleDifference;
};
TDesktopIcon DesktopIcon(int size) {
#ifdef ZARVIK_DESKTOP_ICON_PNG
    const QImage image(QStringLiteral(ZARVIK_DESKTOP_ICON_PNG).arg(size));
    return size <= 32 ? TDesktopIcon{image, 2.5, 25} : TDesktopIcon{image, 1.0, 200};
#else
    return {QIcon(QStringLiteral(ZARVIK_ICON_SVG)).pixmap(size).toImage(), 1.0, 200};
#endif
}

// The icon the program draws is the one the desktop shows, at every size.
TEST(ApplicationIdentity, TheWindowIconIsTheDesktopsIcon) {
    for (const int size : {16, 32, 48, 64, 256}) {
        SCOPED_TRACE(size);
        const QImage drawn =
            ProgramIcon().pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
        const TDesktopIcon desktop = DesktopIcon(size);
        const QImage expected = desktop.Image.convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(drawn.size(), QSize(size, size));
        ASSERT_EQ(expected.size(), QSize(size, size)) << "the desktop's icon is drawn";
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
        EXPECT_LT(double(difference) / (size * size * 4), desktop.MeanDifference)
            << "mean difference per channel";
        EXPECT_LE(unlike, size * size / desktop.PixelsPerVisibleDifference)
            << "pixels that differ visibly";
        EXPECT_NE(drawn.pixel(size / 2, size / 2), drawn.pixel(0, 0)) << "something drawn";
    }
}

} // namespace
