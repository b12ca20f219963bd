#pragma once

#include <QString>

// Numbers as text with a given count of significant digits (2 to 18), in fixed or scientific
// notation, with the user's decimal symbol and no digit grouping. Decimal digits round with an
// exact half going up: 3.125 gives 3.13.
QString FormatGeneral(double value, int digits);
// A time in seconds as ns or µs with three significant digits.
QString FormatTime(double seconds);
// A frequency in hertz as Hz, kHz or MHz with three significant digits.
QString FormatFrequency(double hertz);

// FormatGeneral with a given decimal separator.
QString FormatGeneral(double value, int digits, const QString& separator);
