#pragma once

#include "CliError.h"
#include "CliOutput.h"

#include <QCommandLineParser>

#include <chrono>
#include <vector>

// One subcommand of zarvik-io: its options, and what it does with the parsed line. Running throws
// TCliError to end with a message.
struct TCommand {
    const char* Name;
    const char* Arguments; // the positional part of its synopsis
    const char* Summary;
    bool NeedsCard; // runs on the selected card
    void (*Run)(const QCommandLineParser& parser, TCliOutput& output);
    void (*AddOptions)(QCommandLineParser& parser) = nullptr; // none: only the global ones
};

TCommand CardsCommand();
TCommand ConfigCommand();
TCommand GetCommand();
TCommand SetCommand();
TCommand PulseCommand();
TCommand MeasureCommand();
TCommand MonitorCommand();
TCommand SelftestCommand();
TCommand InfoCommand();
TCommand StartCommand();
TCommand StopCommand();

// The positional arguments, refused when there are more than `max`.
QStringList Positionals(const QCommandLineParser& parser, qsizetype max);
// A number option's value within [min, max], or a usage error that names the option.
uint32_t UnsignedOption(const QCommandLineParser& parser, const QString& name, uint32_t min,
                        uint32_t max);
// The time of a "--watch"/"--timeout" style option: a plain number of seconds or a time with unit.
std::chrono::steady_clock::duration DurationOption(const QCommandLineParser& parser,
                                                   const QString& name);
