// Opens an archive as another user would: the tests run it as `nobody` when they run as root,
// for whom no file permission holds. Prints the fault's kind and message; exit 0 when it opened.
#include <QCoreApplication>
#include <cstdio>

#include "archive/Archive.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) return 2;
    korvalen::ArchiveOpenOptions options;
    options.busyTimeout = std::chrono::milliseconds(200);
    auto opened = korvalen::Archive::open(QString::fromLocal8Bit(argv[1]), options);
    if (opened) return 0;
    std::printf("%d\n%s\n", int(opened.error().kind), opened.error().message.toUtf8().constData());
    return 1;
}
