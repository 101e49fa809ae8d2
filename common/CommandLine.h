#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>

namespace korvalen {

// How a program's command line came out.
enum class CommandLineOutcome { Run, Help, Version, UsageError };

// The command line the three programs share: QCommandLineParser with --help and --version,
// `--name=value` as well as `--name value`, and stricter than the parser alone: an option given
// twice (unless it is `repeatable`), an option with an empty value and an argument that is not an
// option are usage errors, so that a script's typo never runs with a silent default.
class CommandLine {
  public:
    CommandLine(const QString& description, const QList<QCommandLineOption>& options,
                const QStringList& repeatable = {});

    // `arguments` with the program name first, as QCoreApplication::arguments() gives them.
    CommandLineOutcome parse(const QStringList& arguments);
    // A usage error found after parse() (a value out of range, a missing option).
    CommandLineOutcome fail(const QString& message);

    bool isSet(const QString& name) const { return parser_.isSet(name); }
    QString value(const QString& name) const { return parser_.value(name); }
    QStringList values(const QString& name) const { return parser_.values(name); }
    const QString& error() const { return error_; }
    QString helpText() const { return parser_.helpText(); }

    // What a program does for an outcome other than Run: the help or the version on standard
    // output and 0, or the usage error on standard error and 1.
    int report(CommandLineOutcome outcome) const;

  private:
    QCommandLineParser parser_;
    QList<QCommandLineOption> options_;
    QStringList repeatable_;
    QCommandLineOption helpOption_{{"h", "help"}, "Show this help and exit."};
    QCommandLineOption versionOption_{{"v", "version"}, "Show the version and exit."};
    QString error_;
};

}  // namespace korvalen
