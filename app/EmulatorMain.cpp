#include <QCoreApplication>

#include "emucommand/EmulatorCommand.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return korvalen::emu::runEmulatorCommand(app);
}
