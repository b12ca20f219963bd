#pragma once

// The few operating-system services the windows and the command-line program use, in the form they
// expect; none needs a window (the desktop's fonts are in DesktopFont.h).

#include "LastError.h"
#include "Thread.h"

#include <QString>

#include <cstdint>

inline constexpr int THREAD_PRIORITY_LOWEST = -2;

void Sleep(uint32_t milliseconds);

// The user's decimal symbol, "." when the system gives none; read again when the system announces
// a change of the regional settings.
QString DecimalSymbol();

// While one lives, DecimalSymbol() is "." whatever the user's settings: a program whose output
// other programs read, and which reads numbers back, holds one.
class TDecimalPointScope {
public:
    TDecimalPointScope();
    ~TDecimalPointScope();
    TDecimalPointScope(const TDecimalPointScope&) = delete;
    TDecimalPointScope& operator=(const TDecimalPointScope&) = delete;
};
