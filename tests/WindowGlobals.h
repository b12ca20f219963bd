#pragma once

// The application's globals back to their state at program start, after a test's windows went.

#include "EventUnit.h"
#include "MainUnit.h"
#include "PulseInUnit.h"
#include "PulseOutUnit.h"
#include "SampleGlobals.h"
#include "SwitchBoxUnit.h"

inline void ResetWindowGlobals() {
    MainForm = nullptr;
    SwitchBoxForm = nullptr;
    PulseInForm = nullptr;
    PulseOutForm = nullptr;
    EventForm = nullptr;
    Cards.clear();
    CardNum = 0;
}
