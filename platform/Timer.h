#pragma once

#include "Component.h"

#include <QTimer>

// A timer that runs OnTimer every Interval milliseconds while it is enabled.
class TTimer : public QTimer, public TComponent {
public:
    explicit TTimer(QObject* owner = nullptr);
    int Interval() const { return interval(); }
    void SetInterval(int milliseconds);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    TNotifyEvent OnTimer;

private:
    bool enabled_ = false;
};
