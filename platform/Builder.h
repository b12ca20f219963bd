#pragma once

// Building a window's laid-out controls: a control of a kind, named, in its parent, at its place.

#include "StdCtrls.h"
#include "Timer.h"

#include <utility>

template <class Control>
Control* Make(QWidget* parent, const char* name, const QRect& bounds = {}) {
    auto* control = new Control(parent);
    control->setObjectName(QString::fromLatin1(name));
    if (!bounds.isNull())
        control->SetBounds(bounds);
    return control;
}

// A label of fixed size with its text centred vertically, as the windows lay out their labels.
inline TLabel* MakeLabel(QWidget* parent, const char* name, const QRect& bounds,
                         const QString& caption, TAlignment alignment = TAlignment::Center) {
    auto* label = Make<TLabel>(parent, name, bounds);
    label->SetAutoSize(false);
    label->SetAlignment(alignment);
    label->SetLayout(TTextLayout::Center);
    label->SetCaption(caption);
    return label;
}

// A timer of a window, off as laid out.
inline TTimer* MakeTimer(QObject* owner, const char* name, int interval, TNotifyEvent onTimer) {
    auto* timer = new TTimer(owner);
    timer->setObjectName(QString::fromLatin1(name));
    timer->SetInterval(interval);
    timer->SetEnabled(false);
    timer->OnTimer = std::move(onTimer);
    return timer;
}
