#pragma once

#include <QCommandLineOption>
#include <QList>
#include <QString>
#include <QStringList>

#include "common/CommandLine.h"

namespace korvalen {

class MainWindow;

// The window's command line: its help and its hidden options for the screenshot script, not
// for users. `--screenshot FILE` saves a picture of the main window and ends the program;
// `--auto-read` presses «Ανάγνωση» first, after choosing the FP-700 with `--fp700`;
// `--whole-screen` takes the whole screen instead (the window manager's frames, message
// windows); `--dialog NAME` opens that dialog after the read and pictures it alone.
struct ScreenshotRequest {
    QString file;
    bool autoRead = false;
    bool fp700 = false;
    bool wholeScreen = false;
    QString dialog;
};

QString windowDescription();
QList<QCommandLineOption> windowCommandOptions();
// Parses `arguments` with a CommandLine made of the two above and fills `screenshot` when the
// outcome is Run.
CommandLineOutcome parseWindowArguments(CommandLine& commandLine, const QStringList& arguments,
                                        ScreenshotRequest& screenshot);

// Takes the picture `request` asks for once the window is up (and the read and the dialog with
// it), then ends the program.
void takeScreenshot(MainWindow& mainWindow, const ScreenshotRequest& request);

}  // namespace korvalen
