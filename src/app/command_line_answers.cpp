/*
 * Checks --help in every parser before --version in any, so --help wins when both are given, and
 * turns a failed parse into a short lower-case phrase.
 */
#include "app/command_line_answers.h"

#include "app/program_version.h"

std::optional<QString> HelpAndVersion::answer(
    std::initializer_list<const QCommandLineParser*> parsers, const char* program,
    const QString& helpText) const {
    for (const QCommandLineParser* parser : parsers) {
        if (parser->isSet(help)) return helpText;
    }
    for (const QCommandLineParser* parser : parsers) {
        if (parser->isSet(version)) {
            return QStringLiteral("%1 %2\n").arg(QLatin1String(program),
                                                 QLatin1String(kProgramVersion));
        }
    }
    return std::nullopt;
}

QString dashedOption(const QString& name) {
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

QString commandLineProblem(const QCommandLineParser& parser) {
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty()) {
        // Only the first unknown option is named, even when several were given.
        return QStringLiteral("unknown option '%1'").arg(dashedOption(unknown.first()));
    }
    // Qt's sentence, as a phrase to follow "PROGRAM: ".
    QString text = parser.errorText();
    // Example: "Missing value after '--port'." becomes "missing value after '--port'", ready to
    // follow "PROGRAM: ".
    if (text.endsWith(QLatin1Char('.'))) text.chop(1);
    if (!text.isEmpty()) text[0] = text[0].toLower();
    return text;
}
