#include "tests/support/EmulatorLink.h"

EmulatorLink::EmulatorLink(ScriptedSerialPort& port, CasioEmulator& engine)
    : FPort(&port), FEngine(engine) {
    port.SetCtsFollowsRts(false);
    port.OnWrite = [this](const QByteArray& bytes) {
        FEngine.Receive(bytes);
        Deliver();
    };
    port.OnRts = [this](bool on) {
        FEngine.SetRts(on);
        SyncLines();
    };
    FEngine.OnModemLines = [this] { SyncLines(); };
    FEngine.SetRts(port.Rts());
    SyncLines();
}

EmulatorLink::~EmulatorLink() {
    FEngine.OnModemLines = nullptr;
    if (FPort) {
        FPort->OnWrite = nullptr;
        FPort->OnRts = nullptr;
    }
}

void EmulatorLink::SyncLines() {
    if (!FPort) return;
    FPort->SetCts(FEngine.Cts());
    FPort->SetDsr(FEngine.Dsr());
}

void EmulatorLink::Deliver() {
    const QByteArray output = FEngine.TakeOutput();
    if (!FPort || output.isEmpty()) return;
    const qsizetype step = FBurstSize > 0 ? FBurstSize : output.size();
    for (qsizetype at = 0; at < output.size(); at += step) FPort->Feed(output.mid(at, step));
}
