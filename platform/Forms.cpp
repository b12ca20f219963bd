/*
 * Implements windows and the application object. A form applies its TFont to its Qt font on every
 * change and, on the first such change during OnCreate, scales its layout to the new font's
 * metrics. Messages posted from other threads go into a TMessageQueue created with the first
 * handler; event() delivers them on wake-up events and dispatches each to its handler by message
 * number. Closing asks OnClose for the action, and closing the main window ends the message loop.
 */
#include "Forms.h"

#include "DesktopFont.h"
#include "Layout.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QScopeGuard>
#include <QScreen>

#include <algorithm>
#include <cmath>

TApplication* Application = nullptr;

namespace {
int ScreenPixelsPerInch() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // 96 pixels per inch when there is no screen.
    return screen ? int(std::lround(screen->logicalDotsPerInchY())) : 96;
}
} // namespace

TForm::TForm(QWidget* owner)
    : TControlOf(nullptr) {
    if (owner)
        setParent(owner, Qt::Dialog); // owned: the window system keeps it above its owner
    Layout::Watch(this);
    font_.OnChange = [this] { ApplyFont(); };
    // Applies the default font; creating_ is still false, so no scaling happens at construction.
    ApplyFont();
}

namespace {
// The largest pixel size whose lines are no taller than `cellHeight`.
void FitCellHeight(QFont& font, int cellHeight) {
    // Tries pixel sizes from cellHeight downwards and stops at the first whose line height fits.
    // If nothing down to 2 fits, or cellHeight is 1 or less, it ends at 1.
    int pixels = std::max(cellHeight, 1);
    for (; pixels > 1; --pixels) {
        font.setPixelSize(pixels);
        if (QFontMetrics(font).height() <= cellHeight)
            return;
    }
    font.setPixelSize(1);
}

} // namespace

void TForm::ApplyFont() {
    QFont qtFont = font();
    qtFont.setFamily(DrawingFace(font_.Name()));
    // Controls take the size in points over at the screen's resolution; a positive height is the
    // height of the character cell, a line of text.
    const int points = font_.Size();
    // A positive cell height is converted from the font's own resolution to the screen's: 16 at
    // 120 ppi on a 96 ppi screen gives lround(12.8) = 13 pixels. A negative height goes by points,
    // which Qt scales by the screen. A size of 0 points keeps the current size.
    if (font_.Height() > 0)
        FitCellHeight(qtFont, int(std::lround(font_.Height() * double(ScreenPixelsPerInch()) /
                                              font_.PixelsPerInch())));
    else if (points > 0)
        qtFont.setPointSize(points);
    setFont(qtFont);
    // Scaling happens only during DoCreate and only once, however often OnCreate changes the font.
    if (creating_ && !scaled_) {
        scaled_ = true;
        ScaleToFont();
    }
}

void TForm::ScaleToFont() {
    const QFontMetricsF metrics(font());
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // Average advance of the 52 letters. Both factors are at least 1, so a window never shrinks: a
    // width of 7.2 gives 1.2 horizontally.
    const double charWidth = metrics.horizontalAdvance(letters) / letters.size();
    Layout::ScaleBy(this, std::max(1.0, charWidth / DesignCharWidth),
                    std::max(1.0, metrics.height() / DesignTextHeight));
}

void TForm::SetVisible(bool visible) {
    // A window has no parent, so it shows or hides itself directly instead of going through
    // TControl::SetVisible.
    setVisible(visible);
}

void TForm::SetClientSize(int width, int height) {
    resize(width, height);
    Layout::FollowResize(this);
}

void TForm::SetOuterSize(int width, int height) {
    // Four pixels of frame on each side, and 26 for the title bar.
    constexpr int FrameWidth = 2 * 4;
    constexpr int FrameHeight = 2 * 4 + 26;
    SetClientSize(width - FrameWidth, height - FrameHeight);
}

void TForm::FitToContent() {
    int bottom = 0;
    // QRect::bottom() is the last row inside, so +1 gives the height that reaches it. Only visible
    // direct child controls count, and none gives height 0.
    for (QObject* child : children())
        if (const auto* control = dynamic_cast<TControl*>(child); control && control->Visible())
            bottom = std::max(bottom, control->BoundsRect().bottom() + 1);
    SetClientSize(width(), bottom);
}

void TForm::Show() {
    show();
    // Brings a window that is already shown to the front.
    raise();
}

void TForm::SetFocus() {
    activateWindow();
}

void TForm::DoCreate() {
    creating_ = true;
    // The guard clears creating_ even when OnCreate throws, so a later font change never rescales.
    const auto created = qScopeGuard([this] { creating_ = false; });
    if (OnCreate)
        OnCreate(this);
}

void TForm::SetMessageHandler(uint32_t msg, TMessageHandler handler) {
    if (!messages_)
        messages_ = std::make_unique<TMessageQueue>(this);
    // A second handler for the same message replaces the first.
    messageHandlers_[msg] = std::move(handler);
}

void TForm::Dispatch(TMessage& message) {
    // A message with no handler is dropped.
    if (const auto handler = messageHandlers_.find(message.Msg); handler != messageHandlers_.end())
        handler->second(message);
}

void TForm::HandleWaitingMessages() {
    if (messages_)
        messages_->DeliverAll([this](TMessage& message) { Dispatch(message); });
}

bool TForm::event(QEvent* event) {
    // Every event other than a wake-up of a form with a queue goes to QWidget.
    if (event->type() != TMessageQueue::WakeUpType() || !messages_)
        return QWidget::event(event);
    messages_->Deliver([this](TMessage& message) { Dispatch(message); });
    return true;
}

bool PostMessage(TForm* window, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    return window && window->Messages() && window->Messages()->Post({msg, wParam, lParam, 0});
}

bool WaitForMessageRoom(TForm* window, uint32_t count, const std::stop_token& stop) {
    return window && window->Messages() && window->Messages()->WaitForRoom(count, stop);
}

void TForm::closeEvent(QCloseEvent* event) {
    // With no handler, or one that leaves it, closing hides the window.
    TCloseAction action = TCloseAction::Hide;
    if (OnClose)
        OnClose(this, action);
    switch (action) {
    case TCloseAction::None:
        event->ignore();
        return;
    case TCloseAction::Minimize:
        event->ignore();
        showMinimized();
        return;
    case TCloseAction::Free:
        deleteLater(); // after the event in hand has been handled
        [[fallthrough]];
    case TCloseAction::Hide:
        event->accept();
        break;
    }
    // Any close that is not refused or turned into minimising, of the main window, ends the
    // message loop.
    if (Application && Application->MainForm() == this)
        Application->Terminate();
}

void TForm::showEvent(QShowEvent* event) {
    // Centred once, at the first show; frameGeometry includes the frame, so the whole window is
    // centred.
    if (position_ == TPosition::ScreenCenter && !placed_) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect frame = frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
        placed_ = true;
    }
    QWidget::showEvent(event);
}

TApplication::TApplication() {
    // The global Application points at the one live application object until it is destroyed.
    Application = this;
    // The message loop ends when the main window closes, not when the last window does: Qt's own
    // ending would close the function windows first.
    QGuiApplication::setQuitOnLastWindowClosed(false);
}

TApplication::~TApplication() {
    delete mainForm_; // and with it every window it owns, without their close handling
    Application = nullptr;
}

int TApplication::Run() {
    // With no window created there is no loop to run.
    if (!mainForm_)
        return 0;
    mainForm_->Show();
    return QCoreApplication::exec();
}

void TApplication::Terminate() {
    QCoreApplication::exit(0);
}
