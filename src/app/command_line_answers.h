// What each of the programs answers on its command line before doing any work: --help and
// --version on standard output, and the phrase that names a mistake in the options.
#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <initializer_list>
#include <optional>

struct HelpAndVersion {
    QCommandLineOption help{QStringList{QStringLiteral("h"), QStringLiteral("help")}};
    QCommandLineOption version{QStringLiteral("version")};

    QList<QCommandLineOption> options() const { return {help, version}; }

    // When one of `parsers` was given --help, `helpText`; else when one was given --version,
    // "PROGRAM VERSION\n"; else nothing. The parsers know both options.
    std::optional<QString> answer(std::initializer_list<const QCommandLineParser*> parsers,
                                  const char* program, const QString& helpText) const;
};

// "--name", or "-n" for a one-letter option.
QString dashedOption(const QString& name);

// The first mistake of a parse that failed: "unknown option '--x'", or Qt's own text for a
// missing or unexpected value ("missing value after '--port'").
QString commandLineProblem(const QCommandLineParser& parser);
