/*
 * Implements the simple control kinds on Qt widgets. TLabel keeps the caption it was given apart
 * from the text it shows. ShowCaption builds the shown text by dropping carriage returns and, when
 * there is no focus control, the accelerator marks; it then fits the large font if one is set and
 * resizes under AutoSize. Coalesced display delays that step by up to Refresh through a single
 * pending timer. The button kinds and the drop-down list forward Qt's signals to their handlers.
 */
#include "StdCtrls.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTimer>

TLabel::TLabel(QWidget* parent)
    : TControlOf(parent) {
    // Applies the default left and top alignment to the underlying QLabel.
    UpdateAlignment();
}

void TLabel::SetCaption(const QString& caption) {
    if (caption == caption_)
        return; // polled readouts set the same text again and again
    caption_ = caption;
    // Without coalescing, each new caption is shown at once.
    if (!coalesced_) {
        ShowCaption();
        return;
    }
    // A display is already pending; it reads caption_ when it fires, so the newest caption is the
    // one shown.
    if (displayDue_)
        return;
    const auto now = std::chrono::steady_clock::now();
    // Example with Refresh at 16 ms: a caption set 20 ms after the last display shows at once. One
    // set 5 ms after waits for the timer, which fires 16 ms later, at 21 ms.
    if (now - lastDisplay_ >= Refresh) {
        lastDisplay_ = now;
        ShowCaption();
        return;
    }
    displayDue_ = true;
    // A single-shot timer with this label as context is dropped if the label is destroyed first.
    QTimer::singleShot(Refresh, this, [this] {
        displayDue_ = false;
        lastDisplay_ = std::chrono::steady_clock::now();
        ShowCaption();
    });
}

void TLabel::ShowCaption() {
    QString text = caption_;
    text.remove(QLatin1Char('\r')); // "\r\n" starts a new line, as "\n" does
    if (!buddy()) {
        // Without a focus control Qt would show the accelerator mark itself.
        text.replace(QLatin1String("&&"), QChar(0xE000));
        text.remove(QLatin1Char('&'));
        text.replace(QChar(0xE000), QLatin1Char('&'));
    }
    // With a large font set, the size is refitted to each new text.
    if (largestFont_)
        FitFont(text);
    setText(text);
    if (autoSize_)
        adjustSize();
}

void TLabel::SetLargeFont(double scale) {
    QFont large = font();
    // The pixel size is read through QFontInfo because a font set in points reports no pixel size
    // of its own. Example: 12 px at scale 1.5 gives 18 px, and the int cast truncates.
    large.setPixelSize(int(QFontInfo(large).pixelSize() * scale));
    largestFont_ = large;
    // Refits at once to the text already shown.
    FitFont(text());
}

void TLabel::FitFont(const QString& text) {
    QFont fitted = *largestFont_;
    const int room = contentsRect().width() - 2 * margin();
    // Steps down one pixel at a time until the text fits the contents width less both margins. The
    // loop ends at 2 pixels even when the text still does not fit.
    for (int pixels = fitted.pixelSize(); pixels > 1; --pixels) {
        fitted.setPixelSize(pixels);
        if (QFontMetrics(fitted).horizontalAdvance(text) <= room)
            break;
    }
    if (fitted != font())
        setFont(fitted);
}

void TLabel::SetAutoSize(bool autoSize) {
    // Turning AutoSize on sizes the label to its text at once; turning it off keeps the present
    // size.
    autoSize_ = autoSize;
    if (autoSize_)
        adjustSize();
}

void TLabel::SetAlignment(TAlignment alignment) {
    alignment_ = alignment;
    UpdateAlignment();
}

void TLabel::SetLayout(TTextLayout layout) {
    layout_ = layout;
    UpdateAlignment();
}

void TLabel::UpdateAlignment() {
    Qt::Alignment flags;
    // Each setting maps to one horizontal and one vertical Qt flag, combined into a single
    // setAlignment call.
    switch (alignment_) {
    case TAlignment::LeftJustify:
        flags = Qt::AlignLeft;
        break;
    case TAlignment::RightJustify:
        flags = Qt::AlignRight;
        break;
    case TAlignment::Center:
        flags = Qt::AlignHCenter;
        break;
    }
    switch (layout_) {
    case TTextLayout::Top:
        flags |= Qt::AlignTop;
        break;
    case TTextLayout::Center:
        flags |= Qt::AlignVCenter;
        break;
    case TTextLayout::Bottom:
        flags |= Qt::AlignBottom;
        break;
    }
    setAlignment(flags);
}

void TLabel::SetColor(const QColor& color) {
    // The call is skipped only when the background is already filled with this color; otherwise
    // filling is switched on as well.
    if (autoFillBackground() && palette().color(QPalette::Window) == color)
        return; // a palette write costs microseconds even when it changes nothing
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, color);
    setPalette(palette);
    setAutoFillBackground(true);
}

void TLabel::SetFontColor(const QColor& color) {
    if (palette().color(QPalette::WindowText) == color)
        return;
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, color);
    setPalette(palette);
}

void TLabel::SetFocusControl(QWidget* control) {
    // Shows the caption again, because whether accelerator marks are removed depends on having a
    // buddy.
    setBuddy(control);
    ShowCaption();
}

TButton::TButton(QWidget* parent)
    : TControlOf(parent) {
    // OnClick is looked up at each click, so a handler assigned after construction is used.
    connect(this, &QPushButton::clicked, this, [this] {
        if (OnClick)
            OnClick(this);
    });
}

TRadioButton::TRadioButton(QWidget* parent)
    : TControlOf(parent) {
    // Fires only when the button becomes checked, not when another button in its group unchecks
    // it.
    connect(this, &QRadioButton::toggled, this, [this](bool checked) {
        if (checked && OnClick)
            OnClick(this);
    });
}

TCheckBox::TCheckBox(QWidget* parent)
    : TControlOf(parent) {
    // Fires on both checking and unchecking; the handler reads Checked to tell which happened.
    connect(this, &QCheckBox::toggled, this, [this] {
        if (OnClick)
            OnClick(this);
    });
}

void TCheckBox::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QRect text = style()->subElementRect(QStyle::SE_CheckBoxContents, &option, this);
    // The caption is dropped when its full width does not fit the contents rectangle, leaving only
    // the box drawn.
    if (text.width() < fontMetrics().horizontalAdvance(option.text))
        option.text.clear();
    painter.drawControl(QStyle::CE_CheckBox, option);
}

QRect TGroupBox::ClientRect() const {
    // Below the caption, inside the frame, with a margin that keeps aligned texts off the frame.
    constexpr int Inset = FrameWidth + FrameMargin;
    // Example with a font 16 pixels high: a 200x100 box gives x 4, y 16, 192x80.
    return rect().adjusted(Inset, fontMetrics().height(), -Inset, -Inset);
}

TComboBox::TComboBox(QWidget* parent)
    : TControlOf(parent) {
    setEditable(false);
    // Fires on every change of the current index, including changes made by code, so SetItems can
    // fire it more than once.
    connect(this, &QComboBox::currentIndexChanged, this, [this] {
        if (OnChange)
            OnChange(this);
    });
}

void TComboBox::SetItems(const QStringList& items) {
    clear();
    addItems(items);
    // Adding items to an empty list selects the first one; this leaves none selected, at index -1.
    setCurrentIndex(-1);
}
