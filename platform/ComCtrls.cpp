#include "ComCtrls.h"

#include "Layout.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QProxyStyle>
#include <QRadioButton>
#include <QStyleOptionTabWidgetFrame>

TTrackBar::TTrackBar(QWidget* parent)
    : TControlOf(parent) {
    setOrientation(Qt::Horizontal);
    setTickPosition(QSlider::TicksBelow);
    setRange(0, 10);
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
    SetItemIndex(-1);
    for (QRadioButton* button : buttons_)
        delete button;
    buttons_.clear();
    items_.clear();
    for (const QString& item : items)
        AddItem(item);
}

void TRadioGroup::AddItem(const QString& item) {
    const int index = int(buttons_.size());
    auto* button = new QRadioButton(item, this);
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
    columns_ = std::max(columns, 1);
    ArrangeButtons();
}

void TRadioGroup::SetItemIndex(int index) {
    if (index >= 0 && index < int(buttons_.size())) {
        buttons_[size_t(index)]->setChecked(true);
        return;
    }
    if (itemIndex_ < 0)
        return;
    // Deselecting the last selected button needs exclusivity off for a moment.
    QRadioButton* selected = buttons_[size_t(itemIndex_)];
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
    const int perColumn = (count + columns_ - 1) / columns_;
    const int captionHeight = fontMetrics().height();
    const int inner = height() - captionHeight - 5;
    const int rowHeight = std::max(inner / perColumn, 1);
    const int columnWidth = (width() - 10) / columns_;
    const int top = captionHeight + 1 + (inner % perColumn) / 2;
    for (int i = 0; i < count; ++i)
        buttons_[size_t(i)]->setGeometry(8 + columnWidth * (i / perColumn),
                                         top + rowHeight * (i % perColumn), columnWidth, rowHeight);
}

void TTabSheet::SetCaption(const QString& caption) {
    caption_ = caption;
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
        if (metric == PM_TabBarTabHSpace)
            return 12;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

} // namespace

// The tab bar asks its page control before every change the user makes with the mouse, the arrow
// keys, the wheel or a mnemonic.
class TPageTabBar : public QTabBar {
public:
    explicit TPageTabBar(TPageControl* pages)
        : QTabBar(pages)
        , pages_(pages) {
        auto* style = new NarrowTabStyle;
        style->setParent(this);
        setStyle(style);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        const int index = tabAt(event->position().toPoint());
        if (event->button() == Qt::LeftButton && index >= 0 && index != currentIndex() &&
            isTabEnabled(index) && !pages_->UserMayChange()) {
            event->accept();
            return;
        }
        QTabBar::mousePressEvent(event);
    }
    void keyPressEvent(QKeyEvent* event) override {
        const bool back = event->key() == (isRightToLeft() ? Qt::Key_Right : Qt::Key_Left);
        const bool arrow = event->key() == Qt::Key_Left || event->key() == Qt::Key_Right;
        if (arrow && pages_->NextEnabledPage(back ? -1 : 1, false) >= 0 &&
            !pages_->UserMayChange()) {
            event->accept();
            return;
        }
        QTabBar::keyPressEvent(event);
    }
    void wheelEvent(QWheelEvent* event) override {
        const QPoint delta = event->angleDelta();
        const int step = std::abs(delta.y()) > std::abs(delta.x()) ? delta.y() : delta.x();
        if (step != 0 && pages_->NextEnabledPage(step > 0 ? -1 : 1, false) >= 0 &&
            !pages_->UserMayChange()) {
            event->accept();
            return;
        }
        QTabBar::wheelEvent(event);
    }
    bool event(QEvent* event) override {
        if (event->type() == QEvent::Shortcut && MnemonicLeadsAway(event) &&
            !pages_->UserMayChange())
            return true;
        return QTabBar::event(event);
    }

private:
    bool MnemonicLeadsAway(QEvent* event) const {
        const auto* shortcut = static_cast<QShortcutEvent*>(event);
        for (int i = 0; i < count(); ++i)
            if (i != currentIndex() && isTabEnabled(i) &&
                QKeySequence::mnemonic(tabText(i)) == shortcut->key())
                return true;
        return false;
    }

    TPageControl* pages_;
};

TPageControl::TPageControl(QWidget* parent)
    : TControlOf(parent) {
    setTabBar(new TPageTabBar(this));
    Layout::Watch(this);
    connect(this, &QTabWidget::currentChanged, this, [this] {
        if (OnChange)
            OnChange(this);
    });
}

void TPageControl::AddPage(TTabSheet* page) {
    addTab(page, page->Caption());
    Resized();
}

TTabSheet* TPageControl::ActivePage() const {
    return dynamic_cast<TTabSheet*>(currentWidget());
}

void TPageControl::Resized() {
    // Qt sizes the pages only once the control is shown; controls laid out on a page need the
    // page's size before that.
    QStyleOptionTabWidgetFrame option;
    initStyleOption(&option);
    const QSize pageSize =
        style()->subElementRect(QStyle::SE_TabWidgetTabContents, &option, this).size();
    for (int i = 0; i < count(); ++i) {
        QWidget* page = widget(i);
        page->resize(pageSize);
        Layout::FollowResize(page);
    }
}

void TPageControl::keyPressEvent(QKeyEvent* event) {
    const bool ctrlTab = (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) &&
                         (event->modifiers() & Qt::ControlModifier);
    if (ctrlTab && NextEnabledPage(1, true) >= 0 && !UserMayChange()) {
        event->accept();
        return;
    }
    QTabWidget::keyPressEvent(event);
}

bool TPageControl::UserMayChange() {
    bool allow = true;
    if (OnChanging)
        OnChanging(this, allow);
    return allow;
}

int TPageControl::NextEnabledPage(int offset, bool wrap) const {
    const int pages = count();
    int index = currentIndex();
    for (int step = 1; step < pages; ++step) {
        index += offset;
        if (wrap)
            index = (index + pages) % pages;
        else if (index < 0 || index >= pages)
            return -1;
        if (tabBar()->isTabEnabled(index))
            return index;
    }
    return -1;
}
