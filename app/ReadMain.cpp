#include <QCoreApplication>
#include <cstdio>
#ifdef _WIN32
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

#include "common/CommandLine.h"
#include "readout/ReadCommand.h"

using namespace korvalen;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    CommandLine commandLine(readDescription(), readCommandOptions());
    ReadOptions options;
    const CommandLineOutcome outcome = parseReadArguments(commandLine, app.arguments(), options);
    if (outcome != CommandLineOutcome::Run) return commandLine.report(outcome);
    return static_cast<int>(runRead(options, stderr, stdout, isatty(fileno(stderr)) != 0));
}
