#include "ZarvikIo.h"

#include "CardSelection.h"
#include "Commands.h"

#include <QRegularExpression>

#include <vector>

namespace {

const QString ProgramName = QStringLiteral("zarvik-io");
const QString Version = QStringLiteral("1.0.0");

const std::vector<TCommand>& AllCommands() {
    static const std::vector<TCommand> commands{CardsCommand(),  ConfigCommand(), GetCommand(),
                                                SetCommand(),    PulseCommand(),  MeasureCommand(),
                                                MonitorCommand()};
    return commands;
}

const TCommand* FindCommand(const QString& name) {
    for (const TCommand& command : AllCommands())
        if (name == QLatin1String(command.Name))
            return &command;
    return nullptr;
}

void AddGlobalOptions(QCommandLineParser& parser) {
    parser.addOptions({
        {QStringLiteral("card"),
         QStringLiteral("The card to use (default: the first supported card)."),
         QStringLiteral("N")},
        {QStringLiteral("json"), QStringLiteral("Write one JSON object per line.")},
        {{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help.")},
    });
}

// Qt's help text with our synopsis in place of its usage line.
QString HelpText(const QCommandLineParser& parser, const QString& synopsis) {
    QString text = parser.helpText();
    text.replace(QRegularExpression(QStringLiteral("^Usage: [^\\n]*")),
                 QStringLiteral("Usage: ") + synopsis);
    return text;
}

QString ProgramHelp(const QCommandLineParser& parser) {
    QString commands;
    for (const TCommand& command : AllCommands())
        commands += QStringLiteral("  %1 %2\n")
                        .arg(QLatin1String(command.Name), -8)
                        .arg(QLatin1String(command.Summary));
    return HelpText(parser, ProgramName + QStringLiteral(" [--card N] [--json] COMMAND ...")) +
           QStringLiteral("\nCommands (zarvik-io COMMAND --help tells more):\n") + commands +
           QStringLiteral("\nExit status: 0 success, 1 a driver or card error (or fewer "
                          "interrupts than monitor --count), 2 a usage error.\n");
}

void Parse(QCommandLineParser& parser, const QStringList& arguments) {
    if (!parser.parse(arguments))
        throw UsageError(parser.errorText() + QStringLiteral(" (zarvik-io --help tells more)"));
}

int Run(const QStringList& arguments, TCliOutput& output, QTextStream& out) {
    // The options before the command, then the command with its own and the global ones.
    QCommandLineParser global;
    AddGlobalOptions(global);
    global.addOption({QStringLiteral("version"), QStringLiteral("Show the version.")});
    global.addPositionalArgument(QStringLiteral("command"), QStringLiteral("What to do."));
    global.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    Parse(global, arguments);
    output.Json = global.isSet(QStringLiteral("json"));
    const QStringList rest = global.positionalArguments();
    if (global.isSet(QStringLiteral("version"))) {
        out << ProgramName << ' ' << Version << '\n';
        return 0;
    }
    if (rest.isEmpty() && global.isSet(QStringLiteral("help"))) {
        out << ProgramHelp(global);
        return 0;
    }
    if (rest.isEmpty())
        throw UsageError(QStringLiteral("no command given (zarvik-io --help lists them)"));
    const TCommand* command = FindCommand(rest.first());
    if (!command)
        throw UsageError(QStringLiteral("unknown command \"%1\" (zarvik-io --help lists them)")
                             .arg(rest.first()));

    QCommandLineParser parser;
    AddGlobalOptions(parser);
    if (command->AddOptions)
        command->AddOptions(parser);
    Parse(parser, QStringList{ProgramName} + rest.mid(1));
    output.Json = output.Json || parser.isSet(QStringLiteral("json"));
    if (global.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help"))) {
        out << HelpText(parser, QStringLiteral("%1 [--card N] [--json] %2 [options] %3")
                                    .arg(ProgramName, QLatin1String(command->Name),
                                         QLatin1String(command->Arguments)))
            << '\n'
            << command->Summary << ".\n";
        return 0;
    }
    if (command->NeedsCard)
        SelectCard(parser.isSet(QStringLiteral("card")) ? parser.value(QStringLiteral("card"))
                                                        : global.value(QStringLiteral("card")));
    command->Run(parser, output);
    return 0;
}

} // namespace

int RunZarvikIo(const QStringList& arguments, QTextStream& out, QTextStream& err) {
    TCliOutput output(out, err);
    try {
        const int status = Run(arguments, output, out);
        out.flush();
        return status;
    } catch (const TCliError& error) {
        output.Error(error.Message);
        return int(error.Status);
    }
}
