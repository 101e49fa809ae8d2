/*
 * Joins a scripted port to an emulated printer through their callbacks. Each write goes to the
 * engine, whose output deliver() feeds back, unless holdFrame() has the frame kept or lost; line
 * changes pass at once. The engine must outlive the link, the port need not.
 */
#include "tests/support/EmulatorLink.h"

#include <utility>

using namespace korvalen;
using namespace korvalen::emu;

EmulatorLink::EmulatorLink(ScriptedSerialPort& port, CasioEmulator& engine)
    : port_(&port), engine_(engine) {
    port.setCtsFollowsRts(false);
    port.onWrite = [this](const QByteArray& bytes) {
        if (!late_.empty()) {
            for (const QByteArray& copy : std::exchange(late_, {})) engine_.receive(copy);
            held_.clear();
            deliver();
            return;  // this frame is lost
        }
        // Once one frame has matched, each further write counts as a copy unchecked. With 3
        // copies, two writes get no answer, the third releases the first copy, and two wait in
        // late_.
        if (holdMatches_ && (!held_.empty() || holdMatches_(bytes))) {
            held_.push_back(bytes);
            if (int(held_.size()) < holdCopies_) return;
            holdMatches_ = nullptr;
            late_.assign(held_.begin() + 1, held_.end());
            engine_.receive(held_.front());
        } else {
            engine_.receive(bytes);
        }
        deliver();
    };
    port.onRts = [this](bool on) {
        engine_.setRts(on);
        syncLines();
    };
    engine_.onModemLines = [this] { syncLines(); };
    engine_.setRts(port.rts());
    syncLines();
}

EmulatorLink::~EmulatorLink() {
    engine_.onModemLines = nullptr;
    if (port_) {
        port_->onWrite = nullptr;
        port_->onRts = nullptr;
    }
}

void EmulatorLink::syncLines() {
    if (!port_) return;
    port_->setCts(engine_.cts());
    port_->setDsr(engine_.dsr());
}

void EmulatorLink::deliver() {
    const QByteArray output = engine_.takeOutput();
    // The output is taken even when the port is gone, so it does not pile up.
    if (!port_ || output.isEmpty()) return;
    const qsizetype step = burstSize_ > 0 ? burstSize_ : output.size();
    for (qsizetype at = 0; at < output.size(); at += step) port_->feed(output.mid(at, step));
}
