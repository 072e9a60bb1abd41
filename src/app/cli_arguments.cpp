/*
 * Turns the command line into a CliInvocation or a CliAnswer (an exit code and text to print) in
 * two passes. A first QCommandLineParser knows only the global options and stops at the first
 * positional word, which names the command. kCommands then gives that command's options, and a
 * second parser reads the remaining words with the global and command options together. Globals
 * from both passes are merged, the positional arguments are counted against the command's spec,
 * and checkCombination rejects options that do not fit together. In each pass, the help,
 * --help-simulate and --version answers take precedence over parse errors.
 */
#include "app/cli_arguments.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <array>

#include "app/cli_command_help.h"
#include "app/cli_exit_codes.h"
#include "app/command_line_answers.h"

namespace {

// The self-update lines are built in only when HALVIK_NO_SELF_UPDATE is undefined, the same
// condition under which parseCliArguments accepts that command.
const QString kHelpText = QStringLiteral(
    "Usage: halvik-updater-cli [OPTIONS] COMMAND [ARGS]\n"
    "\n"
    "Commands:\n"
    "  devices [--json]   list the connected headsets with their device nodes\n"
    "  info [--json]      recognise the connected headset\n"
    "  image FILE         check a firmware image and name its product\n"
    "  flash FILE [--expect-version V]\n"
    "                     install a firmware image on the connected headset; with\n"
    "                     --expect-version, then read the version back until it is V\n"
    "  set-language ID    switch the headset's voice-prompt language\n"
    "  check [--json]     ask the firmware server what it offers for the headset\n"
    "  update [--language NAME] [--allow-older]\n"
    "                     check, download, install and verify the offered firmware\n"
    "                     (NAME: one of the languages 'check' lists); a firmware older\n"
    "                     than the installed one only with --allow-older\n"
    "  update --all [--json], flash FILE --all --expect-version V [--json]\n"
    "                     the same on every connected headset at once (flash: those of\n"
    "                     the image's product), then a table of the results\n"
#ifndef HALVIK_NO_SELF_UPDATE
    "  self-update --check\n"
    "                     ask the server whether a newer updater exists\n"
#endif
    "  serve-demo [--port N]\n"
    "                     run the demo firmware server on 127.0.0.1\n"
    "\n"
    "Options:\n"
    "  --device NODE      the headset to use when several are connected, by the node,\n"
    "                     serial number or port path 'devices' lists\n"
    "  --simulate DEVICE  use a virtual headset, e.g. 0x3350,version=1.1.0build4\n"
    "                     (given again: one more virtual headset; the knobs:\n"
    "                     --help-simulate)\n"
    "  --virtual-time     with --simulate: skip the waits (restarts, timeouts)\n"
    "  -v, --verbose      print diagnostics on standard error\n"
    "  -h, --help         show this help; after a command, that command's options and an\n"
    "                     example (halvik-updater-cli flash --help)\n"
    "  --help-simulate    list the virtual headset's knobs\n"
    "  --version          show the program's version\n"
    "\n"
    "Options take their value as '--opt value' or '--opt=value'; '--' ends the options.\n"
    "Results go to standard output, errors and diagnostics to standard error.\n"
    "Ctrl-C (SIGINT), SIGTERM and SIGHUP let a running device call finish; the tool then\n"
    "says what it left undone and exits with status 128 + the signal's number (130 for\n"
    "Ctrl-C).\n"
    "\n"
    "Environment:\n"
    "  HALVIK_UPDATER_SERVER  firmware server to use instead of the built-in one,\n"
    "                     e.g. https://mirror.example.com (plain http: loopback only)\n"
    "  QT_LOGGING_RULES   choose diagnostics by category, e.g. 'halvik.*.debug=true'\n"
    "\n"
    "More, with examples: man halvik-updater-cli\n");

#ifdef HALVIK_NO_SELF_UPDATE
// A distribution's build: its package manager brings newer versions of the updater.
const QString kNoSelfUpdate = QStringLiteral(
    "%1: this build has no 'self-update': the distribution's package manager updates the "
    "updater");
#endif

struct GlobalOptions {
    QCommandLineOption simulate{QStringLiteral("simulate"), QString(), QStringLiteral("DEVICE")};
    QCommandLineOption virtualTime{QStringLiteral("virtual-time")};
    QCommandLineOption device{QStringLiteral("device"), QString(), QStringLiteral("NODE")};
    QCommandLineOption verbose{QStringList{QStringLiteral("v"), QStringLiteral("verbose")}};
    QCommandLineOption helpSimulate{QStringLiteral("help-simulate")};
    HelpAndVersion standard;

    QList<QCommandLineOption> all() const {
        return QList{simulate, virtualTime, device, verbose, helpSimulate} + standard.options();
    }
    // --help, --help-simulate or --version, when `parser` was given one; `help` is the text
    // for --help there.
    std::optional<CliAnswer> answer(const QCommandLineParser& parser, const QString& help) const {
        // --help takes precedence over --help-simulate when both are given.
        if (parser.isSet(helpSimulate) && !parser.isSet(standard.help)) {
            return CliAnswer{kExitOk, cliSimulateHelp()};
        }
        if (const auto text = standard.answer({&parser}, kCliProgram, help)) {
            return CliAnswer{kExitOk, *text};
        }
        return std::nullopt;
    }
};

// Each command offers only some of these, as chosen by its CommandSpec.
struct CommandOptions {
    QCommandLineOption expectVersion{QStringLiteral("expect-version"), QString(),
                                     QStringLiteral("V")};
    QCommandLineOption json{QStringLiteral("json")};
    QCommandLineOption check{QStringLiteral("check")};
    QCommandLineOption allowOlder{QStringLiteral("allow-older")};
    QCommandLineOption language{QStringLiteral("language"), QString(), QStringLiteral("NAME")};
    QCommandLineOption port{QStringLiteral("port"), QString(), QStringLiteral("N")};
    QCommandLineOption all{QStringLiteral("all")};
};

struct CommandSpec {
    const char* name;
    const char* argument;  // the one positional argument's name, or null for none
    // A captureless lambda per command, which picks that command's options from one shared
    // CommandOptions.
    QList<QCommandLineOption> (*options)(const CommandOptions&);
};

// The array size must match the nine entries; findCommand searches these in order.
const std::array<CommandSpec, 9> kCommands{{
    {"devices", nullptr, [](const CommandOptions& o) { return QList{o.json}; }},
    {"info", nullptr, [](const CommandOptions& o) { return QList{o.json}; }},
    {"image", "FILE", [](const CommandOptions&) { return QList<QCommandLineOption>{}; }},
    {"flash", "FILE",
     [](const CommandOptions& o) {
         return QList{o.expectVersion, o.all, o.json};
     }},
    {"set-language", "ID", [](const CommandOptions&) { return QList<QCommandLineOption>{}; }},
    {"check", nullptr, [](const CommandOptions& o) { return QList{o.json}; }},
    {"update", nullptr,
     [](const CommandOptions& o) {
         return QList{o.language, o.allowOlder, o.all, o.json};
     }},
    {"self-update", nullptr, [](const CommandOptions& o) { return QList{o.check}; }},
    {"serve-demo", nullptr, [](const CommandOptions& o) { return QList{o.port}; }},
}};

// Exact, case-sensitive match; an unknown word gives nullptr.
const CommandSpec* findCommand(const QString& name) {
    for (const CommandSpec& entry : kCommands) {
        if (name == QLatin1String(entry.name)) return &entry;
    }
    return nullptr;
}

CliAnswer usageError(const QString& message) {
    return {kExitUsage, cliUsageErrorLine(message)};
}

// After a command word, an unknown option is one that command does not take.
QString parseError(const QCommandLineParser& parser, const QString& command) {
    const QStringList unknown = parser.unknownOptionNames();
    // Only in the command pass, where the message names the command and the first unknown option;
    // the global pass reports through commandLineProblem.
    if (!command.isEmpty() && !unknown.isEmpty()) {
        return QStringLiteral("'%1' has no option '%2'")
            .arg(command, dashedOption(unknown.first()));
    }
    return commandLineProblem(parser);
}

std::optional<quint16> parsePort(const QString& text) {
    bool ok = false;
    const uint value = text.toUInt(&ok, 10);
    // Decimal only; for example, "8080" gives 8080, while "70000" or "-1" gives nullopt. 0 is
    // accepted.
    if (!ok || value > 0xFFFF) return std::nullopt;
    return static_cast<quint16>(value);
}

// Whether `option` is one of `offered` and was given; Qt warns about options it was not told.
bool given(const QCommandLineParser& parser, const QList<QCommandLineOption>& offered,
           const QCommandLineOption& option) {
    // Options are compared by their names, so an option object built separately but with the same
    // names still matches.
    for (const QCommandLineOption& o : offered) {
        if (o.names() == option.names()) return parser.isSet(option);
    }
    return false;
}

// Values from the global parser, overridden by the same options given after the command.
void takeGlobals(const GlobalOptions& g, const QCommandLineParser& parser, CliInvocation& inv) {
    const QList<QCommandLineOption> offered = g.all();
    // Values are appended, not replaced, so --simulate given both before and after the command
    // adds up to two virtual headsets.
    if (given(parser, offered, g.simulate)) inv.simulate += parser.values(g.simulate);
    // The command pass runs second, so its --device replaces the global one.
    if (given(parser, offered, g.device)) inv.device = parser.value(g.device);
    // A flag stays set once either pass gave it.
    inv.virtualTime = inv.virtualTime || given(parser, offered, g.virtualTime);
    inv.verbose = inv.verbose || given(parser, offered, g.verbose);
}

std::optional<CliAnswer> takeCommandOptions(const CommandOptions& c,
                                            const QList<QCommandLineOption>& offered,
                                            const QCommandLineParser& parser, CliInvocation& inv) {
    if (given(parser, offered, c.expectVersion)) inv.expectVersion = parser.value(c.expectVersion);
    if (given(parser, offered, c.language)) inv.language = parser.value(c.language);
    // Unlike the globals, these come from the command pass only and are set outright.
    inv.json = given(parser, offered, c.json);
    inv.checkOnly = given(parser, offered, c.check);
    inv.allowOlder = given(parser, offered, c.allowOlder);
    inv.all = given(parser, offered, c.all);
    if (given(parser, offered, c.port)) {
        inv.port = parsePort(parser.value(c.port));
        if (!inv.port) {
            // For example, "--port 70000" ends the parse here with a usage error.
            return usageError(QStringLiteral("bad port '%1'").arg(parser.value(c.port)));
        }
    }
    return std::nullopt;
}

// The rules are checked in order, and only the first one broken is reported.
std::optional<CliAnswer> checkCombination(const CliInvocation& inv) {
    if (inv.virtualTime && inv.simulate.isEmpty()) {
        return usageError(QStringLiteral("--virtual-time needs --simulate"));
    }
    const bool bench =
        inv.command == QLatin1String("update") || inv.command == QLatin1String("flash");
    // update and flash take --json only together with --all; the other commands that offer --json
    // are not held to this.
    if (bench && inv.json && !inv.all) {
        return usageError(QStringLiteral("'%1' takes --json with --all").arg(inv.command));
    }
    if (inv.all && inv.device)
        return usageError(QStringLiteral("--all is every headset: no --device"));
    if (inv.all && inv.command == QLatin1String("flash") && !inv.expectVersion) {
        return usageError(QStringLiteral("'flash --all' needs --expect-version"));
    }
    if (inv.command == QLatin1String("self-update") && !inv.checkOnly) {
        return usageError(QStringLiteral("'self-update' takes --check"));
    }
    return std::nullopt;
}

}  // namespace

QString cliUsageErrorLine(const QString& message) {
    return QStringLiteral("%1: %2 (see --help)").arg(QLatin1String(kCliProgram), message);
}

std::variant<CliInvocation, CliAnswer> parseCliArguments(const QStringList& arguments) {
    const GlobalOptions g;
    QCommandLineParser global;
    // Options after the first positional word are kept as positional words, so that command
    // options such as --json reach the second pass instead of failing here.
    global.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    global.addOptions(g.all());
    const bool globalParsed = global.parse(arguments);
    // Answers are checked before a parse failure, so --help still works beside an unknown option.
    if (const auto answer = g.answer(global, kHelpText)) return *answer;
    if (!globalParsed) return usageError(parseError(global, QString()));
    const QStringList words = global.positionalArguments();
    if (words.isEmpty()) return usageError(QStringLiteral("no command given"));

    CliInvocation inv;
    inv.command = words.first();
    const CommandSpec* entry = findCommand(inv.command);
    if (!entry) return usageError(QStringLiteral("unknown command '%1'").arg(inv.command));
#ifdef HALVIK_NO_SELF_UPDATE
    // Rejected with the usage exit code and a fixed explanation, before any of its options are
    // read.
    if (inv.command == QLatin1String("self-update")) {
        return CliAnswer{kExitUsage, kNoSelfUpdate.arg(QLatin1String(kCliProgram))};
    }
#endif
    takeGlobals(g, global, inv);

    const CommandOptions c;
    const QList<QCommandLineOption> offered = entry->options(c);
    QCommandLineParser parser;
    parser.addOptions(g.all());
    parser.addOptions(offered);
    // The program name is put back in front because parse skips the first element.
    const bool parsed = parser.parse(QStringList{arguments.value(0)} + words.mid(1));
    // Here --help gives the command's own help text, for example after 'flash --help'.
    if (const auto answer = g.answer(parser, cliCommandHelp(inv.command))) return *answer;
    if (!parsed) return usageError(parseError(parser, inv.command));
    takeGlobals(g, parser, inv);
    if (const auto error = takeCommandOptions(c, offered, parser, inv)) return *error;

    inv.arguments = parser.positionalArguments();
    // A command takes exactly one positional argument when its spec names one, and none otherwise.
    const qsizetype wanted = entry->argument ? 1 : 0;
    if (inv.arguments.size() != wanted) {
        if (wanted == 0) {
            return usageError(QStringLiteral("'%1' takes no argument").arg(inv.command));
        }
        return usageError(QStringLiteral("'%1' takes one argument, %2")
                              .arg(inv.command, QLatin1String(entry->argument)));
    }
    if (const auto error = checkCombination(inv)) return *error;
    return inv;
}
