#include <QCoreApplication>
#include <QGuiApplication>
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
#include "common/SignalStop.h"
#include "common/StopRequest.h"
#include "readcommand/ReadCommand.h"
#include "report/AuditReportPainter.h"

using namespace korvalen;

int main(int argc, char** argv) {
    // From the first line on, SIGINT and SIGTERM end the run as a stop that writes nothing,
    // never the process without a word.
    static StopRequest stop;
    catchStopSignals(stop);
#ifndef _WIN32
    // A pipe whose reader has gone fails the write with a reason instead of ending the program
    // without a word.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    ReadOptions options;
    const bool showProgress = isatty(fileno(stderr)) != 0;
    {
        QCoreApplication app(argc, argv);
        CommandLine commandLine(readDescription(), readCommandOptions());
        const CommandLineOutcome outcome =
            parseReadArguments(commandLine, app.arguments(), options);
        if (outcome != CommandLineOutcome::Run) return commandLine.report(outcome);
        if (options.format != ExportFormat::Pdf)
            return static_cast<int>(runRead(options, stderr, stdout, showProgress, stop));
    }
    // The PDF is drawn with Qt Gui's fonts and painter, which need a GUI application; it shows
    // nothing, so it needs no display either.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return static_cast<int>(
        runRead(options, stderr, stdout, showProgress, stop, &auditReportPdf));
}
