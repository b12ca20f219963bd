/*
 * Implements the track bar, radio group and page control over Qt widgets, turning Qt signals into
 * the controls' OnChange and OnClick handlers. The radio group owns its buttons and keeps items_,
 * buttons_ and itemIndex_ in step, laying the buttons out again whenever the items, the columns or
 * its size change. The page control takes over the tab bar's change signal, so that a tab change
 * by the user is put to OnChanging before the page stack follows it. AddPage and SetActivePage
 * raise changingByCode_ for their duration, so their changes skip that question.
 */
#include "ComCtrls.h"

#include "Layout.h"

#include <QProxyStyle>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QStackedWidget>
#include <QStyleOptionTabWidgetFrame>
#include <QTabBar>

TTrackBar::TTrackBar(QWidget* parent)
    : TControlOf(parent) {
    setOrientation(Qt::Horizontal);
    setTickPosition(QSlider::TicksBelow);
    setRange(0, 10);
    // QSlider emits valueChanged only when the value really changes, so setting the position it
    // already has does not run OnChange.
    connect(this, &QSlider::valueChanged, this, [this] {
        if (OnChange)
            OnChange(this);
    });
}

TRadioGroup::TRadioGroup(QWidget* parent)
    : TControlOf(parent) {
    Layout::Watch(this);
}

void TRadioGroup::SetItems(const QStringList& items) {
    // Deselecting first unchecks the old button and resets itemIndex_ while that button still
    // exists; otherwise itemIndex_ could point into the cleared buttons_.
    SetItemIndex(-1);
    for (QRadioButton* button : buttons_)
        delete button;
    buttons_.clear();
    items_.clear();
    for (const QString& item : items)
        AddItem(item);
}

void TRadioGroup::AddItem(const QString& item) {
    // The button's index in buttons_ is also the item's index in items_, because both lists grow
    // together here.
    const int index = int(buttons_.size());
    auto* button = new QRadioButton(item, this);
    // In an exclusive group the button going off also emits toggled(false); only the one turning
    // on reports a selection.
    connect(button, &QRadioButton::toggled, this, [this, index](bool checked) {
        if (checked)
            ButtonSelected(index);
    });
    items_.append(item);
    buttons_.push_back(button);
    button->show();
    ArrangeButtons();
}

void TRadioGroup::SetColumns(int columns) {
    // At least one column, so the divisions in ArrangeButtons never divide by zero.
    columns_ = std::max(columns, 1);
    ArrangeButtons();
}

void TRadioGroup::SetItemIndex(int index) {
    // Checking a valid button lets Qt's exclusivity uncheck the old one, and its toggled signal
    // sets itemIndex_ and runs OnClick. Any other index, -1 included, deselects.
    if (index >= 0 && index < int(buttons_.size())) {
        buttons_[size_t(index)]->setChecked(true);
        return;
    }
    if (itemIndex_ < 0)
        return;
    // Deselecting the last selected button needs exclusivity off for a moment.
    QRadioButton* selected = buttons_[size_t(itemIndex_)];
    // No OnClick runs on deselection, because only a button turning on reaches ButtonSelected.
    itemIndex_ = -1;
    selected->setAutoExclusive(false);
    selected->setChecked(false);
    selected->setAutoExclusive(true);
}

void TRadioGroup::ButtonSelected(int index) {
    itemIndex_ = index;
    if (OnClick)
        OnClick(this);
}

void TRadioGroup::ArrangeButtons() {
    if (buttons_.empty())
        return;
    // Columns of equal width, rows of equal height below the caption.
    const int count = int(buttons_.size());
    // The buttons fill column by column. For example, 5 items in 2 columns give perColumn 3:
    // buttons 0 to 2 go in column 0 and buttons 3 and 4 in column 1.
    const int perColumn = (count + columns_ - 1) / columns_;
    const int captionHeight = fontMetrics().height();
    const int inner = height() - captionHeight - 5;
    const int rowHeight = std::max(inner / perColumn, 1);
    const int columnWidth = (width() - 10) / columns_;
    // The pixels left over after whole rows are split, half of them going above, so the rows sit
    // centred. For example, height 100 and caption 13 give inner 82, rowHeight 27 and top 14.
    const int top = captionHeight + 1 + (inner % perColumn) / 2;
    for (int i = 0; i < count; ++i)
        buttons_[size_t(i)]->setGeometry(8 + columnWidth * (i / perColumn),
                                         top + rowHeight * (i % perColumn), columnWidth, rowHeight);
}

void TTabSheet::SetCaption(const QString& caption) {
    caption_ = caption;
    // A page added to a QTabWidget lives in its internal page stack, so the tab widget is the
    // grandparent. Before AddPage the cast yields null and only caption_ is kept, which AddPage
    // then uses as the tab text.
    if (auto* pages =
            qobject_cast<QTabWidget*>(parentWidget() ? parentWidget()->parentWidget() : nullptr))
        pages->setTabText(pages->indexOf(this), caption);
}

namespace {

// Tabs as narrow as the classic ones, so that two captions fit a small window.
class NarrowTabStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        // The horizontal padding added to each tab's text width.
        if (metric == PM_TabBarTabHSpace)
            return 12;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

} // namespace

TPageControl::TPageControl(QWidget* parent)
    : TControlOf(parent) {
    // QWidget::setStyle does not take ownership, so the tab bar is made the style's parent and it
    // goes with the bar.
    auto* style = new NarrowTabStyle;
    style->setParent(tabBar());
    tabBar()->setStyle(style);
    Layout::Watch(this);
    // Every change of the tab, by the mouse, the keyboard, the wheel, a mnemonic, assistive
    // technology or code, arrives here before the page shown follows it.
    disconnect(tabBar(), &QTabBar::currentChanged, nullptr, nullptr);
    // With every other receiver of the tab bar's signal removed, TabChanged alone switches the
    // page stack and emits the tab widget's currentChanged.
    connect(tabBar(), &QTabBar::currentChanged, this, [this](int index) { TabChanged(index); });
    // This follows the signal that TabChanged emits after the page has switched, so OnChange sees
    // the new ActivePage.
    connect(this, &QTabWidget::currentChanged, this, [this] {
        if (OnChange)
            OnChange(this);
    });
}

void TPageControl::AddPage(TTabSheet* page) {
    // The first tab added makes the tab bar current; the flag marks that change as code's, and the
    // rollback restores it on return.
    const QScopedValueRollback byCode(changingByCode_, true);
    addTab(page, page->Caption());
    // Sizes the new page at once, so that controls laid out on it before the window shows get
    // their real space.
    Resized();
}

void TPageControl::SetActivePage(TTabSheet* page) {
    const QScopedValueRollback byCode(changingByCode_, true);
    setCurrentWidget(page);
}

QStackedWidget* TPageControl::Pages() const {
    // The page stack is found by the object name Qt gives its internal child.
    return findChild<QStackedWidget*>(QStringLiteral("qt_tabwidget_stackedwidget"),
                                      Qt::FindDirectChildrenOnly);
}

void TPageControl::TabChanged(int index) {
    QStackedWidget* pages = Pages();
    const int shown = pages->currentIndex();
    if (index == shown)
        return; // a refused change being taken back, or the first page added
    if (!changingByCode_ && !UserMayChange()) {
        // Putting the tab back emits currentChanged again with the shown index, which returns
        // early above.
        tabBar()->setCurrentIndex(shown);
        return;
    }
    pages->setCurrentIndex(index);
    emit currentChanged(index);
}

TTabSheet* TPageControl::ActivePage() const {
    // Null when there are no pages or the current one is not a TTabSheet.
    return dynamic_cast<TTabSheet*>(currentWidget());
}

void TPageControl::Resized() {
    // Qt sizes the pages only once the control is shown; controls laid out on a page need the
    // page's size before that.
    QStyleOptionTabWidgetFrame option;
    // SE_TabWidgetTabContents is the area inside the frame below the tabs, the size each page
    // gets.
    initStyleOption(&option);
    const QSize pageSize =
        style()->subElementRect(QStyle::SE_TabWidgetTabContents, &option, this).size();
    for (int i = 0; i < count(); ++i) {
        QWidget* page = widget(i);
        page->resize(pageSize);
        // Lets the anchored and aligned controls on each page follow the page's new size.
        Layout::FollowResize(page);
    }
}

bool TPageControl::UserMayChange() {
    bool allow = true;
    // The change is allowed unless the handler sets allow to false.
    if (OnChanging)
        OnChanging(this, allow);
    return allow;
}
