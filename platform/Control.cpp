/*
 * Implements TControl's geometry, visibility, parent and owner over the QWidget it wraps, telling
 * Layout after each change so that anchored and aligned controls follow. visible_ holds the
 * control's own visibility, which Qt gets only once the control has a parent.
 */
#include "Control.h"

#include "Layout.h"

#include <QWidget>

TControl::TControl(QWidget* self)
    : widget_(self) {
    // A child created under an already shown parent stays hidden in Qt until shown, so a control
    // built with a parent is shown here, and the parent is watched for resizes.
    if (QWidget* parent = widget_->parentWidget()) {
        Layout::Watch(parent);
        widget_->show();
    }
}

int TControl::Left() const {
    return widget_->x();
}
int TControl::Top() const {
    return widget_->y();
}
int TControl::Width() const {
    return widget_->width();
}
int TControl::Height() const {
    return widget_->height();
}
QRect TControl::BoundsRect() const {
    return widget_->geometry();
}

void TControl::SetBounds(int left, int top, int width, int height) {
    widget_->setGeometry(left, top, width, height);
    // The control's own children follow its new size.
    Layout::FollowResize(widget_);
    // New bounds of an aligned control change how its parent shares out the client area.
    if (align_ != TAlign::None)
        Layout::Realign(Parent());
}

void TControl::SetVisible(bool visible) {
    visible_ = visible;
    if (Parent()) // a control without a parent is never shown
        widget_->setVisible(visible);
    if (align_ != TAlign::None)
        Layout::Realign(Parent());
}

bool TControl::Enabled() const {
    return widget_->isEnabled();
}
void TControl::SetEnabled(bool enabled) {
    widget_->setEnabled(enabled);
}

void TControl::SetFocus() {
    widget_->setFocus();
}

QWidget* TControl::Parent() const {
    // A window has no parent control, even when a Qt parent owns it as a dialog.
    return widget_->isWindow() ? nullptr : widget_->parentWidget();
}

namespace {

// Qt puts a widget that gets a parent at the end of its window's tab order; a control follows the
// focusable controls its parent already has instead.
void FollowSiblingsInTabOrder(QWidget* widget, QWidget* parent) {
    if (widget->focusPolicy() == Qt::NoFocus)
        return;
    QWidget* last = nullptr;
    // Walks the parent's circular focus chain and keeps the last focusable descendant of the
    // parent that is neither the widget nor inside it; the widget is then put after it.
    for (QWidget* next = parent->nextInFocusChain(); next != parent;
         next = next->nextInFocusChain())
        if (next != widget && next->focusPolicy() != Qt::NoFocus && parent->isAncestorOf(next) &&
            !widget->isAncestorOf(next))
            last = next;
    if (last)
        QWidget::setTabOrder(last, widget);
}

} // namespace

void TControl::SetParent(QWidget* parent) {
    // The bounds are restored after setParent, and visibility from visible_, because Qt hides a
    // widget whose parent changes.
    const QRect bounds = BoundsRect();
    widget_->setParent(parent);
    widget_->setGeometry(bounds);
    if (!parent)
        return;
    FollowSiblingsInTabOrder(widget_, parent);
    Layout::Watch(parent);
    widget_->setVisible(visible_);
    if (align_ != TAlign::None)
        Layout::Realign(parent);
}

void TControl::SetOwner(QObject* owner) {
    owner_ = owner;
    // The connection's context is widget_, so Qt drops it if the widget goes first and the owner's
    // destruction then deletes nothing.
    if (owner)
        QObject::connect(owner, &QObject::destroyed, widget_, [this] { delete widget_; });
}

void TControl::SetAlign(TAlign align) {
    align_ = align;
    // Realigns on every change, to None as well, so that the siblings take back or give up space.
    Layout::Realign(Parent());
}

QRect TControl::ClientRect() const {
    return widget_->rect();
}
