/*
 * CloneControl drives the copy. NewOfSameKind makes it and CopyKindSpecific fills per-kind state;
 * then the tag, bounds, anchors, alignment and parent follow. Shift computes in 64 bits, so a
 * large count cannot overflow int before the clamp.
 */
#include "CloneControl.h"

#include "StdCtrls.h"

#include <QWidget>

#include <algorithm>

namespace {

// Shifted coordinate, kept within what a widget can hold.
int Shift(int coordinate, int64_t cells, int cellSize) {
    // cdUp with top 100, count 3 and height 20 gives 100 - 60 = 40; results beyond
    // ±QWIDGETSIZE_MAX are pinned to that limit.
    return int(
        std::clamp<int64_t>(coordinate + cells * cellSize, -QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
}

void CopyKindSpecific(TControl* copy, const TControl* templ) {
    // dynamic_cast tests the copy's kind; the template is then cast statically, which relies on
    // NewOfSameKind having made the same kind.
    if (auto* button = dynamic_cast<TButton*>(copy)) {
        button->OnClick = static_cast<const TButton*>(templ)->OnClick;
        button->SetCaption(templ->Caption());
    } else if (auto* label = dynamic_cast<TLabel*>(copy)) {
        const auto* source = static_cast<const TLabel*>(templ);
        label->SetAutoSize(source->AutoSize());
        label->SetAlignment(source->Alignment());
        label->SetLayout(source->Layout());
        label->SetCaption(source->Caption());
    }
}

} // namespace

TControl* CloneControl(QObject* owner, const TControl* templ, int32_t count, uint8_t direction) {
    TControl* copy = templ->NewOfSameKind(owner);
    CopyKindSpecific(copy, templ);
    // Tags wrap around rather than overflow.
    copy->SetTag(int32_t(uint32_t(templ->Tag()) + uint32_t(count)));

    const QRect bounds = templ->BoundsRect();
    int left = bounds.left();
    int top = bounds.top();
    switch (direction) {
    case cdUp:
        top = Shift(top, -int64_t(count), bounds.height());
        break;
    case cdDown:
        top = Shift(top, count, bounds.height());
        break;
    case cdLeft:
        left = Shift(left, -int64_t(count), bounds.width());
        break;
    case cdRight:
        left = Shift(left, count, bounds.width());
        break;
    default:
        break;
    }
    copy->SetBounds(left, top, bounds.width(), bounds.height());
    copy->SetAnchors(templ->Anchors());
    copy->SetAlign(templ->Align());
    copy->SetParent(templ->Parent());
    return copy;
}
