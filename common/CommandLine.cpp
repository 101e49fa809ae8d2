/*
 * Parses a program's arguments, adds checks that QCommandLineParser does not make, and turns the
 * outcome into output and an exit code. The constructor registers the options, parse() stops at
 * the first problem, and fail() keeps its message for report() to print. Callers can use fail()
 * for their own checks too, so both kinds of usage error end the same way.
 */
#include "common/CommandLine.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>

namespace korvalen {

namespace {

QString programName() {
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

QString dashed(const QCommandLineOption& option) {
    // The last name listed stands for the option in messages: names "h" and "help" give "--help".
    const QString name = option.names().constLast();
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

}  // namespace

CommandLine::CommandLine(const QString& description, const QList<QCommandLineOption>& options,
                         const QStringList& repeatable)
    : options_(options), repeatable_(repeatable) {
    parser_.setApplicationDescription(description);
    parser_.addOption(helpOption_);
    parser_.addOption(versionOption_);
    parser_.addOptions(options);
}

CommandLineOutcome CommandLine::parse(const QStringList& arguments) {
    if (!parser_.parse(arguments)) return fail(parser_.errorText());
    // Help and version are settled before the checks below, so "--help" still works beside a
    // repeated option; an unknown option has already failed above.
    if (parser_.isSet(helpOption_)) return CommandLineOutcome::Help;
    if (parser_.isSet(versionOption_)) return CommandLineOutcome::Version;
    if (!parser_.positionalArguments().isEmpty())
        return fail(QStringLiteral("unexpected argument: %1")
                        .arg(parser_.positionalArguments().constFirst()));
    // Names as they were typed, once per occurrence.
    const QStringList given = parser_.optionNames();
    // Occurrences are summed over all names of an option: one use of its short name and one of its
    // long name make 2, which is refused unless the option is repeatable. The repeatable list is
    // matched against the last name only, so it must hold that one.
    for (const QCommandLineOption& option : options_) {
        qsizetype times = 0;
        for (const QString& name : option.names()) times += given.count(name);
        if (times > 1 && !repeatable_.contains(option.names().constLast()))
            return fail(QStringLiteral("%1 is given more than once").arg(dashed(option)));
        // An empty QString compares equal to a null one, so "--name=" is caught here.
        if (!option.valueName().isEmpty() && times > 0 &&
            parser_.values(option).contains(QString()))
            return fail(QStringLiteral("%1 needs a value").arg(dashed(option)));
    }
    return CommandLineOutcome::Run;
}

CommandLineOutcome CommandLine::fail(const QString& message) {
    error_ = message;
    return CommandLineOutcome::UsageError;
}

int CommandLine::report(CommandLineOutcome outcome) const {
    switch (outcome) {
        case CommandLineOutcome::Help:
            std::fputs(parser_.helpText().toUtf8().constData(), stdout);
            return 0;
        case CommandLineOutcome::Version:
            std::printf("%s %s\n", qPrintable(programName()), KORVALEN_VERSION);
            return 0;
        case CommandLineOutcome::UsageError:
            std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", qPrintable(programName()),
                         error_.toUtf8().constData(), qPrintable(programName()));
            return 1;
        case CommandLineOutcome::Run:
            break;
    }
    return 0;
}

}  // namespace korvalen
