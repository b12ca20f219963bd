#pragma once

// The few operating-system services the windows use, in the form they expect.

#include "LastError.h"
#include "Thread.h"

#include <QString>

#include <cstdint>
#include <optional>

inline constexpr int THREAD_PRIORITY_LOWEST = -2;

// Lower priorities make the thread nicer; raising one above normal needs privileges.
bool SetThreadPriority(TThreadHandle thread, int priority);
void Sleep(uint32_t milliseconds);

struct TMessageFont {
    QString face;
    int height = 0; // pixels: negative for the character height, positive for the cell height
};
// The font the desktop uses for message boxes, if the desktop tells; where it names none, the free
// face the windows were laid out for (Liberation Sans, 8 points), when it is installed.
std::optional<TMessageFont> SystemMessageFont();

// The face to draw `face` in: the design face, where the system lacks it, in the same free face as
// the message font; any other face as it is.
QString DrawingFace(const QString& face);

// The user's decimal symbol, "." when the system gives none; read again when the system announces
// a change of the regional settings.
QString DecimalSymbol();
