/*
 * Moves and sizes TControl children when their parent's size changes, measured against the size
 * stored in the parent's TLayoutSize property. Watch stores that size and installs one shared
 * event filter, so Qt resize events reach FollowResize. FollowResize takes the change from the
 * stored size and stores the new size. It then shifts or stretches the anchored children, and
 * Realign hands the client area to the aligned children: top, bottom, left, right, then client.
 * Placing or moving a child calls FollowResize on that child, so a change runs down the tree.
 * ScaleBy first scales stored sizes and geometries, then realigns the window and each control.
 */
#include "Layout.h"

#include "Control.h"

#include <QEvent>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <vector>

namespace Layout {
namespace {

// Name of the dynamic property that holds the size a parent's children were last laid out for; a
// widget that has it is a watched parent.
constexpr char LaidOutSize[] = "TLayoutSize";

class ResizeWatcher : public QObject {
public:
    // Returns false after following the resize, so the widget still receives its own resize event.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize)
            FollowResize(static_cast<QWidget*>(watched));
        return false;
    }
};

// A single filter is shared by every watched parent and made on first use.
ResizeWatcher& Watcher() {
    static ResizeWatcher watcher;
    return watcher;
}

// Only direct children that are TControls; plain widgets and grandchildren are left alone.
std::vector<TControl*> ChildControls(QWidget* parent) {
    std::vector<TControl*> controls;
    for (QObject* child : parent->children())
        if (auto* control = dynamic_cast<TControl*>(child))
            controls.push_back(control);
    return controls;
}

// Aligned controls are skipped because Realign places them. With both left and right anchors the
// control stretches by the width change; with right alone it moves by it; otherwise it stays.
// Example: the parent grows 30 wide and a control anchored right only, at x 100, moves to 130.
// Height follows bottom and top the same way.
void FollowAnchors(TControl* control, QSize delta) {
    if (control->Align() != TAlign::None)
        return;
    QRect bounds = control->BoundsRect();
    const TAnchors anchors = control->Anchors();
    if (anchors & akRight) {
        if (anchors & akLeft)
            bounds.setWidth(bounds.width() + delta.width());
        else
            bounds.translate(delta.width(), 0);
    }
    if (anchors & akBottom) {
        if (anchors & akTop)
            bounds.setHeight(bounds.height() + delta.height());
        else
            bounds.translate(0, delta.height());
    }
    if (bounds != control->BoundsRect())
        control->Widget()->setGeometry(bounds);
    // The control's own children follow next; FollowResize returns at once if the control only
    // moved and kept its size.
    FollowResize(control->Widget());
}

// Aligned controls of one kind, in the order they take their place.
std::vector<TControl*> Aligned(const std::vector<TControl*>& controls, TAlign align) {
    std::vector<TControl*> result;
    // Hidden controls take no room.
    std::copy_if(controls.begin(), controls.end(), std::back_inserter(result),
                 [align](TControl* c) { return c->Align() == align && c->Visible(); });
    // Top and client are ordered by their top edge and left by its left edge. Bottom and right use
    // their far edge negated, so the control nearest that side comes first. Example: bottoms 200
    // and 180 give keys -200 and -180, so the one at 200 takes the bottom strip.
    const auto key = [align](TControl* c) {
        switch (align) {
        case TAlign::Bottom:
            return -c->BoundsRect().bottom();
        case TAlign::Left:
            return c->Left();
        case TAlign::Right:
            return -c->BoundsRect().right();
        default:
            return c->Top();
        }
    };
    // A stable sort keeps controls with equal keys in child order.
    std::stable_sort(result.begin(), result.end(),
                     [&key](TControl* a, TControl* b) { return key(a) < key(b); });
    return result;
}

void Place(TControl* control, const QRect& bounds) {
    if (control->BoundsRect() != bounds)
        control->Widget()->setGeometry(bounds);
    FollowResize(control->Widget());
}

} // namespace

namespace {

// The widget's new geometry, taken as the size its children are laid out for.
void SetLaidOutGeometry(QWidget* widget, const QRect& bounds) {
    // When a widget's minimum and maximum sizes are equal, both move to the new size first, so
    // that setGeometry is not held to the old ones.
    if (widget->minimumSize() == widget->maximumSize())
        widget->setFixedSize(bounds.size()); // a window as large as its contents
    widget->setGeometry(bounds);
    // Stores the new size as laid out, so resize events from this change find no delta and do not
    // shift the children that ScaleBy scales itself.
    if (widget->property(LaidOutSize).isValid())
        widget->setProperty(LaidOutSize, bounds.size());
}

// Position and size each scaled on their own, so that copies stepped by whole cells of a scaled
// template keep the same cells as the template.
QRect Scaled(const QRect& bounds, double horizontal, double vertical) {
    // Example at 1.5: x 11 and width 11 become x 17 and width 17, whereas scaling the edges 11 and
    // 22 would give 17 and 33, a width of 16.
    const auto x = [horizontal](int value) { return int(std::lround(value * horizontal)); };
    const auto y = [vertical](int value) { return int(std::lround(value * vertical)); };
    return {x(bounds.left()), y(bounds.top()), x(bounds.width()), y(bounds.height())};
}

} // namespace

void ScaleBy(QWidget* window, double horizontal, double vertical) {
    // Factors of exactly 1 on both axes change nothing.
    if (horizontal == 1.0 && vertical == 1.0)
        return;
    const QRect client = window->geometry();
    SetLaidOutGeometry(
        window,
        {client.topLeft(), Scaled(QRect(QPoint(), client.size()), horizontal, vertical).size()});
    // findChildren searches recursively, so this reaches every descendant.
    const auto widgets = window->findChildren<QWidget*>();
    for (QWidget* widget : widgets) {
        // Pages take their place from their page control; controls of other widgets likewise.
        auto* control = dynamic_cast<TControl*>(widget);
        if (control && dynamic_cast<TControl*>(widget->parentWidget()))
            SetLaidOutGeometry(widget, Scaled(widget->geometry(), horizontal, vertical));
        else if (const QVariant laidOut = widget->property(LaidOutSize); laidOut.isValid())
            widget->setProperty(
                LaidOutSize,
                Scaled(QRect(QPoint(), laidOut.toSize()), horizontal, vertical).size());
    }
    // Resized runs only after every geometry has been scaled, so each control sees its final size.
    for (QWidget* widget : widgets)
        if (auto* control = dynamic_cast<TControl*>(widget))
            control->Resized();
    Realign(window);
    for (QWidget* widget : widgets)
        if (dynamic_cast<TControl*>(widget))
            Realign(widget);
}

void Watch(QWidget* parent) {
    if (!parent || parent->property(LaidOutSize).isValid())
        return;
    parent->setProperty(LaidOutSize, parent->size());
    parent->installEventFilter(&Watcher());
}

void FollowResize(QWidget* parent) {
    const QVariant laidOut = parent->property(LaidOutSize);
    if (!laidOut.isValid())
        return;
    const QSize delta = parent->size() - laidOut.toSize();
    if (delta.isNull())
        return;
    parent->setProperty(LaidOutSize, parent->size());
    if (auto* control = dynamic_cast<TControl*>(parent))
        control->Resized();
    for (TControl* child : ChildControls(parent))
        FollowAnchors(child, delta);
    Realign(parent);
}

// Each aligned control takes its strip off the remaining area. Example: client 0,0 300x200, a top
// control 20 high, a left one 30 wide and a client one. The top control gets 0,0 300x20; the left
// one gets 0,20 30x180; the client control gets 30,20 270x180.
void Realign(QWidget* parent) {
    if (!parent)
        return;
    const auto controls = ChildControls(parent);
    const auto* container = dynamic_cast<TControl*>(parent);
    // A container gives its ClientRect, such as a group box's area below its caption; any other
    // parent gives its whole rect.
    QRect area = container ? container->ClientRect() : parent->rect();
    for (TControl* c : Aligned(controls, TAlign::Top)) {
        Place(c, {area.left(), area.top(), area.width(), c->Height()});
        area.setTop(area.top() + c->Height());
    }
    for (TControl* c : Aligned(controls, TAlign::Bottom)) {
        // bottom() is the last row, top plus height minus 1, so adding 1 gives the edge that the
        // control's height is measured up from.
        Place(c, {area.left(), area.bottom() + 1 - c->Height(), area.width(), c->Height()});
        area.setBottom(area.bottom() - c->Height());
    }
    for (TControl* c : Aligned(controls, TAlign::Left)) {
        Place(c, {area.left(), area.top(), c->Width(), area.height()});
        area.setLeft(area.left() + c->Width());
    }
    for (TControl* c : Aligned(controls, TAlign::Right)) {
        // right() is likewise the last column, hence the added 1.
        Place(c, {area.right() + 1 - c->Width(), area.top(), c->Width(), area.height()});
        area.setRight(area.right() - c->Width());
    }
    for (TControl* c : Aligned(controls, TAlign::Client))
        Place(c, area);
}

} // namespace Layout
