// The command line of halvik-updater-cli, read with QCommandLineParser: global options, a
// command word, then the command's arguments and options (global options are accepted
// there too). "--opt value" and "--opt=value" both work, and "--" ends the options.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <variant>

inline constexpr char kCliProgram[] = "halvik-updater-cli";

struct CliInvocation {
    QString command;
    QStringList arguments;  // the command's positional arguments
    QStringList simulate;   // one virtual headset per --simulate
    bool virtualTime = false;
    std::optional<QString> device;  // --device NODE
    bool verbose = false;
    std::optional<QString> expectVersion;
    bool json = false;
    bool checkOnly = false;
    bool allowOlder = false;
    bool all = false;  // update or flash: every connected headset at once
    std::optional<QString> language;
    std::optional<quint16> port;
};

// What the tool answers without running a command: help or version text for standard
// output, or a usage error's line for standard error, with the exit code.
struct CliAnswer {
    int exitCode;
    QString text;
};

// `arguments` includes the program name first, as QCoreApplication::arguments() gives it.
std::variant<CliInvocation, CliAnswer> parseCliArguments(const QStringList& arguments);

// "halvik-updater-cli: MESSAGE (see --help)", the one line of a usage error.
QString cliUsageErrorLine(const QString& message);
