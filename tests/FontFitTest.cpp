// Every window at a table of desktop fonts: every caption fits its control, and the layout keeps
// its proportions.

#include "ComCtrls.h"
#include "EventUnit.h"
#include "IRQThread.h"
#include "MainUnit.h"
#include "PulseInUnit.h"
#include "PulseOutUnit.h"
#include "QtPrinters.h"
#include "RegisterMap.h"
#include "SampleGlobals.h"
#include "SimCard.h"
#include "StdCtrls.h"
#include "SwitchBoxUnit.h"
#include "WindowGlobals.h"

#include <QApplication>
#include <QFontMetrics>
#include <QStyle>
#include <QTabBar>

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <map>
#include <optional>

namespace {

struct FontCase {
    const char* name;
    const char* face;
    int pixels;
};

// The order matters: the first font's layout becomes each window's design, because try_emplace
// below keeps only the first entry per caption, and every later font is expected to make the
// window no smaller.
const FontCase Fonts[] = {
    {"within the design metrics: Liberation Sans 7 pt", "Liberation Sans", 9},
    {"no desktop font: Liberation Sans 8 pt", "Liberation Sans", 11},
    {"this desktop: DejaVu Sans 9 pt", "DejaVu Sans", 12},
    {"wide: DejaVu Sans 11 pt", "DejaVu Sans", 15},
};

// Gives the text a reader sees. A lone & is a mnemonic marker and is dropped, while && shows as
// one &. The private-use character holds each && while the single markers go, so "Save && &Quit"
// becomes "Save & Quit". Doing the removal first would destroy the doubled ones.
QString Visible(QString caption) {
    caption.remove(QLatin1Char('\r'));
    caption.replace(QLatin1String("&&"), QChar(0xE000));
    caption.remove(QLatin1Char('&'));
    caption.replace(QChar(0xE000), QLatin1Char('&'));
    return caption;
}

// Where the caption of `widget` does not fit, a description; empty where it fits.
QString Misfit(QWidget* widget) {
    // Widths are measured in the widget's own font, which follows the application font set in
    // OpenAll.
    const QFontMetrics metrics(widget->font());
    const QStyle* style = widget->style();
    // An empty string means the text fits, so every check below returns empty on success.
    const auto tooWide = [&](const QString& text, int room) {
        const int width = metrics.horizontalAdvance(text);
        return width > room ? QString("\"%1\" is %2 px in %3").arg(text).arg(width).arg(room)
                            : QString();
    };
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        const QString text = Visible(label->text());
        if (text.isEmpty())
            return {};
        // A wrapped label is laid out within its contents rect with wrapping, and the result must
        // stay within the label's whole size.
        if (label->wordWrap()) {
            const QRect needed =
                metrics.boundingRect(label->contentsRect(), Qt::TextWordWrap, text);
            return needed.height() > label->height() || needed.width() > label->width()
                       ? QString("\"%1\" wraps beyond %2").arg(text).arg(label->height())
                       : QString();
        }
        // An unwrapped label needs one font line per text line, and each line must fit the label's
        // width on its own.
        const QStringList lines = text.split(QLatin1Char('\n'));
        if (lines.size() * metrics.height() > label->height())
            return QString("\"%1\" is too tall for %2").arg(text).arg(label->height());
        for (const QString& line : lines)
            if (const QString misfit = tooWide(line, label->width()); !misfit.isEmpty())
                return misfit;
        return {};
    }
    // The room for a radio button's text is its width less the style's indicator and the spacing
    // after it; check boxes take the same deduction with their own metrics.
    if (auto* radio = qobject_cast<QRadioButton*>(widget))
        return tooWide(Visible(radio->text()),
                       radio->width() - style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth) -
                           style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing));
    if (auto* check = qobject_cast<QCheckBox*>(widget))
        return tooWide(Visible(check->text()),
                       check->width() - style->pixelMetric(QStyle::PM_IndicatorWidth) -
                           style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing));
    // Buttons and group titles get fixed allowances of 4 and 16 px subtracted from their width.
    if (auto* button = qobject_cast<QPushButton*>(widget))
        return tooWide(Visible(button->text()), button->width() - 4);
    if (auto* group = qobject_cast<QGroupBox*>(widget))
        return tooWide(Visible(group->title()), group->width() - 16);
    // Each tab's text must fit its tab less 8 px. The rightmost tab edge must also end left of the
    // parent's width, so no tab scrolls out of sight.
    if (auto* tabs = qobject_cast<QTabBar*>(widget)) {
        int right = 0;
        for (int i = 0; i < tabs->count(); ++i) {
            if (const QString misfit =
                    tooWide(Visible(tabs->tabText(i)), tabs->tabRect(i).width() - 8);
                !misfit.isEmpty())
                return misfit;
            right = std::max(right, tabs->tabRect(i).right());
        }
        return right < tabs->parentWidget()->width() ? QString() : QString("tabs overflow");
    }
    // Widgets of any other kind are not checked and count as fitting.
    return {};
}

// The part of `widget` that shows something, in its parent's coordinates: the text of a label, the
// box and text of a radio button or check box, the whole of anything else.
QRect UsedRect(QWidget* widget) {
    const QFontMetrics metrics(widget->font());
    const QStyle* style = widget->style();
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        // The label's own alignment and wrap flags place the text rect where it is drawn, not just
        // where it starts; the rect is then moved into parent coordinates.
        const int flags = int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
        return metrics.boundingRect(label->contentsRect(), flags, Visible(label->text()))
            .translated(label->pos());
    }
    // A radio button counts only as wide as its indicator, the spacing and its text, at full
    // height.
    if (auto* radio = qobject_cast<QRadioButton*>(widget))
        return QRect(radio->pos(),
                     QSize(style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth) +
                               style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing) +
                               metrics.horizontalAdvance(Visible(radio->text())),
                           radio->height()));
    return widget->geometry();
}

// Where what `widget` shows in a group box reaches into the group's frame or the margin inside
// it, a description; empty where it keeps clear.
QString OnTheFrame(QWidget* widget) {
    // Only widgets whose direct parent is a group box are checked.
    auto* group = qobject_cast<QGroupBox*>(widget->parentWidget());
    if (!group)
        return {};
    constexpr int Inset = TGroupBox::FrameWidth + TGroupBox::FrameMargin;
    // The left, right and bottom edges are inset by frame plus margin; the top keeps the group's
    // own edge.
    const QRect inside = group->rect().adjusted(Inset, 0, -Inset, -Inset);
    const QRect used = UsedRect(widget);
    return inside.contains(used) ? QString()
                                 : QString("%1 \"%2\" shows at %3,%4 %5x%6: not inside %7x%8 "
                                           "less %9 px of frame and margin")
                                       .arg(widget->metaObject()->className())
                                       .arg(widget->objectName())
                                       .arg(used.x())
                                       .arg(used.y())
                                       .arg(used.width())
                                       .arg(used.height())
                                       .arg(group->width())
                                       .arg(group->height())
                                       .arg(Inset);
}

// The test calls TearDown itself after each font, and gtest calls it again at the end, so it must
// work when nothing is open.
class FontFitTest : public ::testing::Test {
protected:
    void TearDown() override {
        // The application goes first and then the window globals are reset, so the next OpenAll
        // starts with no windows.
        application.reset();
        ResetWindowGlobals();
        // Restores the application font captured when the fixture was built.
        QApplication::setFont(pinned);
    }
    // Opens every window at `font`, with its widest texts showing.
    std::vector<TForm*> OpenAll(const FontCase& font) {
        QFont face(QString::fromLatin1(font.face));
        face.setPixelSize(font.pixels);
        QApplication::setFont(face);
        sim.portConfig(0x80); // every bit an output: every switch shows
        application.emplace();
        application->CreateForm(MainForm);
        // Clicking these buttons opens the four other windows.
        for (TButton* button : {MainForm->SwitchBoxButton, MainForm->PulseInButton,
                                MainForm->PulseOutButton, MainForm->EventCountButton})
            button->OnClick(button);
        // 65535 and 4294967295 are the 16-bit and 32-bit maxima, the widest numbers the fields can
        // be given.
        for (int bit = 0; bit < 8; ++bit)
            sim.measured(bit, Reg::BitActiveTime, 65535)
                .measured(bit, Reg::BitInactiveTime, 65535)
                .measured(bit, Reg::BitPeriod, 4'294'967'295u);
        // Calling the timer handlers directly, with no sender, makes the windows show the
        // simulated measurements now.
        PulseInForm->PollTimeTimer(nullptr);
        SwitchBoxForm->ReadTimeTimer(nullptr);
        // The track bars are set high so that the values they drive show their widest text.
        PulseOutForm->PulseCountTrack->SetPosition(255);
        PulseOutForm->FreqTrack->SetPosition(65'533);
        PulseOutForm->InactiveSideTrack->SetPosition(65'535);
        TMessage status{WM_IRQTHREADSTATUS, 1, 0, 0};
        EventForm.load()->WMIRQThreadStatus(status);
        // The longest count there can be.
        const int64_t count = IRQCount;
        IRQCount = std::numeric_limits<int64_t>::max() - 1;
        TMessage interrupt{WM_IRQOCCURRED, 0, 0, 0};
        EventForm.load()->WMIRQOccurred(interrupt);
        IRQCount = count;
        return {MainForm, SwitchBoxForm, PulseInForm, PulseOutForm, EventForm.load()};
    }
    // Each control's place in its window, in a fixed order.
    static std::vector<QRect> Places(TForm* window) {
        // Only controls of this window count, and tab sheets are left out. Index i must name the
        // same control at every font, because the test compares places by index.
        std::vector<QRect> places;
        for (QWidget* widget : window->findChildren<QWidget*>())
            if (widget->window() == window && dynamic_cast<TControl*>(widget) &&
                !dynamic_cast<TTabSheet*>(widget))
                places.push_back(QRect(widget->mapTo(window, QPoint()), widget->size()));
        return places;
    }

    SimCard sim;
    std::optional<TApplication> application;
    const QFont pinned = QApplication::font();
};

TEST_F(FontFitTest, EveryCaptionFitsAndTheLayoutKeepsItsProportions) {
    // Maps each window caption to the window size and control places at the first font.
    std::map<QString, std::pair<QSize, std::vector<QRect>>> design;
    for (const FontCase& font : Fonts) {
        SCOPED_TRACE(font.name);
        for (TForm* window : OpenAll(font)) {
            SCOPED_TRACE(window->Caption().toStdString());
            for (QWidget* widget : window->findChildren<QWidget*>()) {
                // This skips controls of other windows, AOPCheck and anything hidden.
                if (widget->window() != window || widget->objectName() == "AOPCheck" ||
                    !widget->isVisibleTo(window))
                    continue; // AOPCheck shows only its box: Label1 beside it carries the words
                EXPECT_EQ(Misfit(widget), QString()) << widget->metaObject()->className();
                EXPECT_EQ(OnTheFrame(widget), QString());
            }
            // try_emplace inserts only on the first font; later fonts get the stored design back
            // and compare against it.
            const auto [laidOut, designPlaces] =
                design.try_emplace(window->Caption(), window->size(), Places(window)).first->second;
            // These are scale factors against the design. For example, a design 400 px wide that
            // is now 500 px gives 1.25, so a control that was at left 80 is expected at 100,
            // within 4 px.
            const double horizontal = double(window->width()) / laidOut.width();
            const double vertical = double(window->height()) / laidOut.height();
            EXPECT_GE(horizontal, 1.0);
            EXPECT_GE(vertical, 1.0);
            const std::vector<QRect> places = Places(window);
            // ASSERT stops this window if the counts differ, before the loop indexes past the
            // shorter list.
            ASSERT_EQ(places.size(), designPlaces.size());
            // Copies step by their scaled template's whole cells, and client areas go with the
            // height of their captions and tabs: a few pixels of drift.
            constexpr double Drift = 4;
            for (size_t i = 0; i < places.size(); ++i) {
                const QRect& was = designPlaces[i];
                const QRect& is = places[i];
                EXPECT_NEAR(is.left(), was.left() * horizontal, Drift) << i;
                EXPECT_NEAR(is.width(), was.width() * horizontal, Drift) << i;
                EXPECT_NEAR(is.top(), was.top() * vertical, Drift) << i;
                EXPECT_NEAR(is.height(), was.height() * vertical, Drift) << i;
            }
        }
        // Closes everything and restores the font, so the next font opens fresh windows.
        TearDown();
    }
}

} // namespace
