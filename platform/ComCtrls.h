#pragma once

// Track bar, radio group and page control.

#include "Control.h"

#include <QGroupBox>
#include <QSlider>
#include <QStringList>
#include <QTabWidget>

#include <vector>

class QRadioButton;
class QStackedWidget;

// A horizontal track bar with tick marks below. Its position stays within its range; the change
// handler runs whenever the position moves, by the user or by code, and only then.
class TTrackBar : public TControlOf<TTrackBar, QSlider> {
public:
    explicit TTrackBar(QWidget* parent = nullptr);
    int Min() const { return minimum(); }
    int Max() const { return maximum(); }
    int Position() const { return value(); }
    void SetMin(int min) { setMinimum(min); }
    void SetMax(int max) { setMaximum(max); }
    void SetPosition(int position) { setValue(position); }
    void SetFrequency(int ticks) { setTickInterval(ticks); }
    void SetPageSize(int size) { setPageStep(size); }
    TNotifyEvent OnChange;
};

// Radio buttons for a list of items in columns; the click handler runs when the selected item
// changes, by the user or by code. ItemIndex -1 selects nothing.
class TRadioGroup : public TControlOf<TRadioGroup, QGroupBox> {
public:
    explicit TRadioGroup(QWidget* parent = nullptr);
    QString Caption() const override { return title(); }
    void SetCaption(const QString& caption) override { setTitle(caption); }
    void SetItems(const QStringList& items);
    void AddItem(const QString& item);
    QStringList Items() const { return items_; }
    int Columns() const { return columns_; }
    void SetColumns(int columns);
    int ItemIndex() const { return itemIndex_; }
    void SetItemIndex(int index);
    QRadioButton* Button(int index) const { return buttons_.at(size_t(index)); }
    void Resized() override { ArrangeButtons(); }
    TNotifyEvent OnClick;

private:
    void ArrangeButtons();
    void ButtonSelected(int index);

    QStringList items_;
    std::vector<QRadioButton*> buttons_;
    int columns_ = 1;
    int itemIndex_ = -1;
};

class TTabSheet : public TControlOf<TTabSheet, QWidget> {
public:
    explicit TTabSheet(QWidget* parent = nullptr)
        : TControlOf(parent) {}
    QString Caption() const override { return caption_; }
    void SetCaption(const QString& caption) override;

private:
    QString caption_;
};

// Pages with tabs. Every page change that does not come from code asks OnChanging first, which
// may refuse it.
class TPageControl : public TControlOf<TPageControl, QTabWidget> {
public:
    using TTabChangingEvent = std::function<void(TComponent* sender, bool& allowChange)>;

    explicit TPageControl(QWidget* parent = nullptr);
    void AddPage(TTabSheet* page);
    TTabSheet* ActivePage() const;
    void SetActivePage(TTabSheet* page);
    void Resized() override;
    TTabChangingEvent OnChanging;
    TNotifyEvent OnChange;

private:
    QStackedWidget* Pages() const;
    void TabChanged(int index);
    bool UserMayChange();

    bool changingByCode_ = false;
};
