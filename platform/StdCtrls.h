#pragma once

// The simple control kinds: panel, label, push button, radio button, check box, group box and
// drop-down list. Click handlers are data on the control, so a copy can share them.

#include "Control.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include <chrono>
#include <optional>

enum class TAlignment : uint8_t { LeftJustify, RightJustify, Center };
enum class TTextLayout : uint8_t { Top, Center, Bottom };

class TPanel : public TControlOf<TPanel, QFrame> {
public:
    explicit TPanel(QWidget* parent = nullptr)
        : TControlOf(parent) {}
};

class TLabel : public TControlOf<TLabel, QLabel> {
public:
    explicit TLabel(QWidget* parent = nullptr);

    QString Caption() const override { return caption_; }
    void SetCaption(const QString& caption) override;
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool autoSize);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment alignment);
    TTextLayout Layout() const { return layout_; }
    void SetLayout(TTextLayout layout);
    void SetWordWrap(bool wrap) { setWordWrap(wrap); }
    void SetColor(const QColor& color);
    void SetFontColor(const QColor& color);
    // For a fixed-size label whose caption changes faster than anyone can read: the caption is
    // always current, the text on screen follows it at most every Refresh.
    void SetCoalescedDisplay(bool coalesced) { coalesced_ = coalesced; }
    static constexpr std::chrono::milliseconds Refresh{16};
    // For a fixed-size label whose text must always show whole: it is shown in its font at
    // `scale` times its size, or smaller where it would not fit the label's width.
    void SetLargeFont(double scale);
    // The control that the caption's "&" accelerator focuses.
    void SetFocusControl(QWidget* control);

private:
    void ShowCaption();
    void UpdateAlignment();
    void FitFont(const QString& text);

    QString caption_;
    bool coalesced_ = false;
    bool displayDue_ = false;
    std::chrono::steady_clock::time_point lastDisplay_;
    std::optional<QFont> largestFont_;
    bool autoSize_ = true;
    TAlignment alignment_ = TAlignment::LeftJustify;
    TTextLayout layout_ = TTextLayout::Top;
};

class TButton : public TControlOf<TButton, QPushButton> {
public:
    explicit TButton(QWidget* parent = nullptr);
    QString Caption() const override { return text(); }
    void SetCaption(const QString& caption) override { setText(caption); }
    TNotifyEvent OnClick;
};

// Runs its click handler once whenever it becomes selected, by the user or by code.
class TRadioButton : public TControlOf<TRadioButton, QRadioButton> {
public:
    explicit TRadioButton(QWidget* parent = nullptr);
    QString Caption() const override { return text(); }
    void SetCaption(const QString& caption) override { setText(caption); }
    bool Checked() const { return isChecked(); }
    void SetChecked(bool checked) { setChecked(checked); }
    TNotifyEvent OnClick;
};

class TCheckBox : public TControlOf<TCheckBox, QCheckBox> {
public:
    explicit TCheckBox(QWidget* parent = nullptr);
    QString Caption() const override { return text(); }
    void SetCaption(const QString& caption) override { setText(caption); }
    bool Checked() const { return isChecked(); }
    void SetChecked(bool checked) { setChecked(checked); }
    TNotifyEvent OnClick;

protected:
    // Too narrow for its caption, a check box shows its box alone rather than a sliver of text.
    void paintEvent(QPaintEvent* event) override;
};

class TGroupBox : public TControlOf<TGroupBox, QGroupBox> {
public:
    explicit TGroupBox(QWidget* parent = nullptr)
        : TControlOf(parent) {}
    QString Caption() const override { return title(); }
    void SetCaption(const QString& caption) override { setTitle(caption); }
    QRect ClientRect() const override;
    static constexpr int FrameWidth = 2;
    // The room that controls keep between themselves and the frame.
    static constexpr int FrameMargin = 2;
};

// A drop-down list without free text.
class TComboBox : public TControlOf<TComboBox, QComboBox> {
public:
    explicit TComboBox(QWidget* parent = nullptr);
    void SetItems(const QStringList& items);
    int ItemIndex() const { return currentIndex(); }
    void SetItemIndex(int index) { setCurrentIndex(index); }
    TNotifyEvent OnChange;
};
