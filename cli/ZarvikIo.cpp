/*
 * Runs the zarvik-io command line. RunZarvikIo fixes the decimal point, decides on JSON output
 * from the raw arguments, and turns any TCliError into a reported error and an exit status. Run
 * parses twice: first the global options up to the command name, then the command's own options
 * together with the global ones on the rest. It then answers version and help, checks that --card
 * appears once and only for commands needing a card, checks the driver set-up, selects the card,
 * and hands the second parser to the command.
 */
#include "ZarvikIo.h"

#include "CardSelection.h"
#include "Commands.h"
#include "DriverSetup.h"
#include "WinApi.h"

#include <QRegularExpression>

#include <vector>

namespace {

const QString ProgramName = QStringLiteral("zarvik-io");
const QString Version = QStringLiteral("1.0.0");

// Built once on first use. FindCommand returns pointers into this static vector, which stay valid
// for the program's life. The order here is the order of the help listing.
const std::vector<TCommand>& AllCommands() {
    static const std::vector<TCommand> commands{CardsCommand(), ConfigCommand(),  GetCommand(),
                                                SetCommand(),   PulseCommand(),   StartCommand(),
                                                StopCommand(),  MeasureCommand(), MonitorCommand(),
                                                InfoCommand(),  SelftestCommand()};
    return commands;
}

const TCommand* FindCommand(const QString& name) {
    for (const TCommand& command : AllCommands())
        if (name == QLatin1String(command.Name))
            return &command;
    return nullptr;
}

// Both parsers get these options, so --card, --json, --help and --version work before and after
// the command name.
void AddGlobalOptions(QCommandLineParser& parser) {
    parser.addOptions({
        {{QStringLiteral("c"), QStringLiteral("card")},
         QStringLiteral("The card to use (default: the first supported card)."),
         QStringLiteral("N")},
        {{QStringLiteral("j"), QStringLiteral("json")},
         QStringLiteral("Write one JSON object per line, errors too, wherever --json stands.")},
        {{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help.")},
        {{QStringLiteral("v"), QStringLiteral("version")}, QStringLiteral("Show the version.")},
    });
}

// Qt's help text with our synopsis in place of its usage line.
QString HelpText(const QCommandLineParser& parser, const QString& synopsis) {
    QString text = parser.helpText();
    // Without a multiline option the "^" anchors at the start of the text, so only the first usage
    // line is replaced.
    text.replace(QRegularExpression(QStringLiteral("^Usage: [^\\n]*")),
                 QStringLiteral("Usage: ") + synopsis);
    return text;
}

QString ProgramHelp(const QCommandLineParser& parser) {
    QString commands;
    for (const TCommand& command : AllCommands())
        commands += QStringLiteral("  %1 %2\n")
                        .arg(QLatin1String(command.Name), -9)
                        .arg(QLatin1String(command.Summary));
    return HelpText(parser, ProgramName + QStringLiteral(" [--card N] [--json] COMMAND ...")) +
           QStringLiteral("\nCommands (zarvik-io help COMMAND tells more):\n") + commands +
           QStringLiteral("\nNumbers use a decimal point in every locale.\n"
                          "Exit status: 0 success, 1 a driver or card error, fewer interrupts than "
                          "monitor --count, a failed selftest, or output that could not be "
                          "written; 2 a usage error.\n");
}

// No argument of this program is longer; a longer one is refused before it is echoed anywhere.
constexpr qsizetype LongestArgument = 256;

void RefuseOverlongArguments(const QStringList& arguments) {
    // Starts at 1 to skip the program name, and the message counts arguments from there.
    for (qsizetype n = 1; n < arguments.size(); ++n)
        if (arguments.at(n).size() > LongestArgument)
            throw UsageError(QStringLiteral("argument %1 has %2 characters; none of zarvik-io's "
                                            "needs more than %3")
                                 .arg(n)
                                 .arg(arguments.at(n).size())
                                 .arg(LongestArgument));
}

// "-5" and "-.5" count; "-" alone and "-x" do not.
bool IsNegativeNumber(const QString& argument) {
    return argument.size() > 1 && argument.startsWith(QLatin1Char('-')) &&
           (argument.at(1).isDigit() || argument.at(1) == QLatin1Char('.'));
}

// An option with a value given twice: Qt would take the last one silently.
void RefuseRepeatedValues(const QCommandLineParser& parser) {
    for (const QString& name : parser.optionNames())
        if (parser.values(name).size() > 1)
            throw UsageError(QStringLiteral("--%1 is given twice (%2)")
                                 .arg(name, parser.values(name).join(QStringLiteral(", "))));
}

void Parse(QCommandLineParser& parser, const QStringList& arguments) {
    if (parser.parse(arguments)) {
        RefuseRepeatedValues(parser);
        return;
    }
    // Qt takes "-1" for the short options "1": name the real problem.
    for (const QString& argument : arguments)
        if (IsNegativeNumber(argument) && !parser.unknownOptionNames().isEmpty())
            throw UsageError(QStringLiteral("\"%1\": a negative number; no value here is below 0")
                                 .arg(argument));
    // Reached when no negative number went along with an unknown option, so Qt's own error text is
    // used.
    throw UsageError(parser.errorText() + QStringLiteral(" (zarvik-io --help tells more)"));
}

// Help and version: text, or a JSON object holding the text.
void ReportText(TCliOutput& output, const QString& text, const QString& key) {
    // Text output drops one trailing newline. The JSON value is fully trimmed.
    output.Report(text.endsWith(QLatin1Char('\n')) ? text.chopped(1) : text,
                  {{key, text.trimmed()}});
}

int Run(const QStringList& arguments, TCliOutput& output) {
    RefuseOverlongArguments(arguments);
    // The options before the command, then the command with its own and the global ones.
    QCommandLineParser global;
    AddGlobalOptions(global);
    global.addPositionalArgument(QStringLiteral("command"), QStringLiteral("What to do."));
    // Everything after the command name stays positional, so the command's options are not
    // rejected here as unknown.
    global.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    Parse(global, arguments);
    QStringList rest = global.positionalArguments();
    if (global.isSet(QStringLiteral("version"))) {
        ReportText(output, ProgramName + QLatin1Char(' ') + Version, QStringLiteral("version"));
        return 0;
    }
    // --help given together with a command is left for the command's own help further down.
    if (rest.isEmpty() && global.isSet(QStringLiteral("help"))) {
        ReportText(output, ProgramHelp(global), QStringLiteral("help"));
        return 0;
    }
    if (rest.isEmpty())
        throw UsageError(QStringLiteral("no command given (zarvik-io --help lists them)"));
    // "help" alone is the program's help, "help COMMAND" the command's.
    if (rest.first() == QLatin1String("help")) {
        if (rest.size() == 1) {
            ReportText(output, ProgramHelp(global), QStringLiteral("help"));
            return 0;
        }
        if (rest.size() > 2)
            throw UsageError(QStringLiteral("help takes one command, as in zarvik-io help pulse"));
        // "help pulse" is rewritten as "pulse --help" so that it takes the same path.
        rest = QStringList{rest.at(1), QStringLiteral("--help")};
    }
    const TCommand* command = FindCommand(rest.first());
    if (!command)
        throw UsageError(QStringLiteral("unknown command \"%1\" (zarvik-io --help lists them)")
                             .arg(rest.first()));

    QCommandLineParser parser;
    AddGlobalOptions(parser);
    if (command->AddOptions)
        command->AddOptions(parser);
    // parse treats the first element as the program name, so one is put back in front.
    Parse(parser, QStringList{ProgramName} + rest.mid(1));
    if (parser.isSet(QStringLiteral("version"))) {
        ReportText(output, ProgramName + QLatin1Char(' ') + Version, QStringLiteral("version"));
        return 0;
    }
    // A --help before the command counts too: "zarvik-io --help pulse" shows the pulse help.
    if (global.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help"))) {
        ReportText(output,
                   HelpText(parser, QStringLiteral("%1 [--card N] [--json] %2 [options] %3")
                                        .arg(ProgramName, QLatin1String(command->Name),
                                             QLatin1String(command->Arguments))) +
                       QLatin1Char('\n') + QLatin1String(command->Summary) + QLatin1Char('.'),
                   QStringLiteral("help"));
        return 0;
    }
    const bool cardBefore = global.isSet(QStringLiteral("card"));
    const bool cardAfter = parser.isSet(QStringLiteral("card"));
    // Each parser refuses its own repeats, but "--card 1 get --card 2" splits the two values
    // across the parsers.
    if (cardBefore && cardAfter)
        throw UsageError(
            QStringLiteral("--card is given twice (%1, %2)")
                .arg(global.value(QStringLiteral("card")), parser.value(QStringLiteral("card"))));
    if ((cardBefore || cardAfter) && !command->NeedsCard)
        throw UsageError(
            QStringLiteral("--card: %1 takes no card").arg(QLatin1String(command->Name)));
    // A script must not go on with a card that no other program sees.
    if (const QString problem = DriverSetupProblem(); !problem.isEmpty())
        throw CardError(QStringLiteral("nothing done: ") + problem);
    // Whichever parser saw --card supplies the value.
    if (command->NeedsCard)
        SelectCard(parser.isSet(QStringLiteral("card")) ? parser.value(QStringLiteral("card"))
                                                        : global.value(QStringLiteral("card")));
    // Failures arrive as TCliError, so returning here means success.
    command->Run(parser, output);
    return 0;
}

} // namespace

int RunZarvikIo(const QStringList& arguments, QTextStream& out, QTextStream& err) {
    // Scripts read the numbers, and the program reads them back: a "." in every locale.
    const TDecimalPointScope decimalPoint;
    TCliOutput output(out, err);
    // Every outcome as JSON, a refused command line too, when --json is anywhere on it.
    output.Json = arguments.mid(1).contains(QStringLiteral("--json")) ||
                  arguments.mid(1).contains(QStringLiteral("-j"));
    try {
        return Run(arguments, output);
    } catch (const TCliError& error) {
        output.Error(error.Message);
        return int(error.Status);
    }
}
