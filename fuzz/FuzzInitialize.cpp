// Under libFuzzer the targets get no main of ours: the application object that the driver's
// waits, timers and queued deliveries need is made here, once, before the first input, on the
// targets' own event dispatcher.
#include <QCoreApplication>

#include "fuzz/FuzzEventDispatcher.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    QCoreApplication::setEventDispatcher(new korvalen::fuzz::FuzzEventDispatcher);
    static QCoreApplication* application = new QCoreApplication(*argc, *argv);
    (void)application;
    return 0;
}
