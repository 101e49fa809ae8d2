#include <QCoreApplication>
#include <cstdio>
#ifdef _WIN32
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>

#include <csignal>
#endif

#include "common/CommandLine.h"
#include "readout/ReadCommand.h"

using namespace korvalen;

int main(int argc, char** argv) {
#ifndef _WIN32
    // A pipe whose reader has gone fails the write with a reason instead of ending the program
    // without a word.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    QCoreApplication app(argc, argv);
    CommandLine commandLine(readDescription(), readCommandOptions());
    ReadOptions options;
    const CommandLineOutcome outcome = parseReadArguments(commandLine, app.arguments(), options);
    if (outcome != CommandLineOutcome::Run) return commandLine.report(outcome);
    return static_cast<int>(runRead(options, stderr, stdout, isatty(fileno(stderr)) != 0));
}
