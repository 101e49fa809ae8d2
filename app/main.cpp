#include <QCoreApplication>
#include <QTimer>
#include <cstring>

#include "common/CommandLine.h"
#include "ui/KorvalenApplication.h"
#include "ui/MainWindow.h"
#include "ui/MessageWindows.h"
#include "ui/QtTranslation.h"
#include "ui/WindowCommandLine.h"
#include "ui/WindowSettings.h"

using namespace korvalen;

namespace {

// --help and --version without a display: the window's application would need one.
bool asksForHelpOrVersion(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        for (const char* name : {"-h", "--help", "-v", "--version"})
            if (std::strcmp(argv[i], name) == 0) return true;
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    ScreenshotRequest screenshot;
    if (asksForHelpOrVersion(argc, argv)) {
        QCoreApplication app(argc, argv);
        CommandLine commandLine(windowDescription(), windowCommandOptions());
        return commandLine.report(parseWindowArguments(commandLine, app.arguments(), screenshot));
    }
    KorvalenApplication app(argc, argv);
    // The program's texts are Greek; so are Qt's own in the dialogs it opens.
    installQtTranslation(app);
    CommandLine commandLine(windowDescription(), windowCommandOptions());
    const CommandLineOutcome outcome =
        parseWindowArguments(commandLine, app.arguments(), screenshot);
    if (outcome != CommandLineOutcome::Run) return commandLine.report(outcome);
    int result = 0;
    {
        WindowSettings settings;
        MainWindow mainWindow;
        setMainWindow(&mainWindow);
        createMessageWindows();
        QObject::connect(&mainWindow, &MainWindow::closed, &app, &QCoreApplication::quit);

        // The user's own type, port and speed are chosen before the first connection is made.
        mainWindow.setSettings(&settings);
        mainWindow.show();
        // The first connection runs once the window is up, so it is painted whatever the
        // printer does.
        QTimer::singleShot(0, &mainWindow, [&mainWindow] { mainWindow.applyDeviceSelection(); });
        if (!screenshot.file.isEmpty()) takeScreenshot(mainWindow, screenshot);
        result = app.exec();
    }
    destroyMessageWindows();
    return result;
}
