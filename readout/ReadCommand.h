#pragma once

#include <QString>
#include <QStringList>
#include <cstdio>
#include <optional>

namespace korvalen {

// korvalen-read: the window's connect, read and export without a window.
enum class ReadExitCode : int {
    Done = 0,
    Usage = 1,
    PortNotOpened = 2,
    WrongPort = 3,
    Communication = 4,
    WriteFailed = 5,
};

enum class ExportFormat { Log, Csv };

struct ReadOptions {
    bool fp700 = false;
    ExportFormat format = ExportFormat::Log;  // the fixed-width file or the spreadsheet file
    QString port;                             // COM<n>, a device path or rfc2217://HOST:PORT
    QString outFile;                          // empty: standard output
};

// Reads the arguments (without the program name); nullopt with `error` set on a usage fault.
std::optional<ReadOptions> parseReadArguments(const QStringList& arguments, QString& error);

QString readUsage();

// Connects, reads the fiscal memory and writes the export; messages go to `messages` (UTF-8,
// one line each, prefixed with their kind) and the export to the file or to `exportStream`.
// Progress goes to `messages` as well when `showProgress` is set. Returns a ReadExitCode.
ReadExitCode runRead(const ReadOptions& options, std::FILE* messages, std::FILE* exportStream,
                     bool showProgress);

}  // namespace korvalen
