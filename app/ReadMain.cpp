#include <QCoreApplication>
#include <cstdio>
#ifdef _WIN32
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

#include "app/ReadCommand.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QString error;
    const auto options = ParseReadArguments(app.arguments().mid(1), error);
    if (!options) {
        std::fprintf(stderr, "korvalen-read: %s\n%s", error.toUtf8().constData(),
                     ReadUsage().toUtf8().constData());
        return recUsage;
    }
    return RunRead(*options, stderr, stdout, isatty(fileno(stderr)) != 0);
}
