#include "Timer.h"

TTimer::TTimer(QObject* owner)
    : QTimer(owner) {
    setInterval(1000);
    connect(this, &QTimer::timeout, this, [this] {
        if (OnTimer)
            OnTimer(this);
    });
}

void TTimer::SetInterval(int milliseconds) {
    setInterval(milliseconds); // a running timer starts again with the new interval
    SetEnabled(enabled_);
}

void TTimer::SetEnabled(bool enabled) {
    enabled_ = enabled;
    if (!enabled_ || interval() <= 0)
        stop();
    else if (!isActive())
        start(); // a running timer keeps its rhythm
}
