#pragma once

// The card's bits as every command names them: the bit numbers 0 to 23, or a port and its bit,
// a.0 to c.7 (b.3 is bit 11); and the ports a, b and c.

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The bit a name means, or none when it names no bit.
std::optional<int> ParseBitName(const QString& text);
// "b.3" for bit 11.
QString PortBitName(int bit);

// The bits a command works on, and how its messages say so.
struct TBitRange {
    int First;
    int Last;
    const char* What; // "pulses go out on bits 8 to 15 (port B)"
};
inline constexpr TBitRange PulseOutputBits{8, 15, "pulses go out on bits 8 to 15 (port B)"};
inline constexpr TBitRange MeasuredBits{0, 7, "pulses are measured on bits 0 to 7 (port A)"};

// The bits named, each within the range and none twice; a usage error otherwise.
std::vector<int> ParseBits(const QStringList& texts, const TBitRange& range);

// A port, or one bit of it, as get and set name them.
struct TTarget {
    int Port = 0;
    std::optional<int> Bit; // within the port, 0 to 7
    QString Name;           // as given, in lower case
};
// "a", "b.3", "11"; a usage error for anything else.
TTarget ParseTarget(const QString& text);
// Refuses a target named twice, or within another one (b and b.3); a usage error.
void RefuseOverlaps(const std::vector<TTarget>& targets);
// The port's name: a, b or c.
QString PortName(int port);
