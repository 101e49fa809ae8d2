#include <QCoreApplication>
#include <cstdio>
#ifdef _WIN32
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

#include "readout/ReadCommand.h"

using namespace korvalen;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QString error;
    const auto options = parseReadArguments(app.arguments().mid(1), error);
    if (!options) {
        std::fprintf(stderr, "korvalen-read: %s\n%s", error.toUtf8().constData(),
                     readUsage().toUtf8().constData());
        return static_cast<int>(ReadExitCode::Usage);
    }
    return static_cast<int>(runRead(*options, stderr, stdout, isatty(fileno(stderr)) != 0));
}
