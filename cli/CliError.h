#pragma once

#include <QString>

#include <stdexcept>

// Exit statuses of zarvik-io.
enum class TExitStatus : int {
    Success = 0,
    CardError = 1,  // the driver or the card failed or refused; also a count not reached, and
                    // output that could not be written
    UsageError = 2, // the command line asks for something malformed or impossible
};

// Ends a command with a message for the user and an exit status.
class TCliError : public std::runtime_error {
public:
    TCliError(TExitStatus status, const QString& message)
        : std::runtime_error(message.toStdString())
        , Status(status)
        , Message(message) {}

    TExitStatus Status;
    QString Message;
};

inline TCliError UsageError(const QString& message) {
    return {TExitStatus::UsageError, message};
}
inline TCliError CardError(const QString& message) {
    return {TExitStatus::CardError, message};
}
