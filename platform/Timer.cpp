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
    setInterval(milliseconds);
    SetEnabled(enabled_); // restarts a running timer with the new interval
}

void TTimer::SetEnabled(bool enabled) {
    enabled_ = enabled;
    if (enabled_ && interval() > 0)
        start();
    else
        stop();
}
