#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "emulator/CasioEmulator.h"
#include "serial/SerialPortFactory.h"
#include "tests/support/EmulatorLink.h"
#include "tests/support/ScriptedSerialPort.h"

using namespace korvalen;
using namespace korvalen::emu;

// Gives every driver made while it lives a scripted port wired to one emulated printer, as a
// cable to the same printer would be. Ports can be made to fail their next opening.
class EmulatedPrinter {
  public:
    explicit EmulatedPrinter(const QString& fixture) : engine(*FiscalMemory::loadBuiltIn(fixture)) {
        setSerialPortMaker([this](QObject* parent) -> SerialPort* {
            auto* port = new ScriptedSerialPort(parent);
            if (failOpens > 0) {
                port->failOpen(failOpens, failReason);
                failOpens = 0;
            }
            links.push_back(std::make_unique<EmulatorLink>(*port, engine));
            links.back()->setBurstSize(burstSize);
            ports.push_back(port);
            return port;
        });
    }
    ~EmulatedPrinter() {
        setSerialPortMaker({});
        // The newest link owns the engine's callbacks; it lets go of them last.
        while (!links.empty()) links.erase(links.begin());
    }
    EmulatedPrinter(const EmulatedPrinter&) = delete;
    EmulatedPrinter& operator=(const EmulatedPrinter&) = delete;

    ScriptedSerialPort* lastPort() const { return ports.empty() ? nullptr : ports.back().data(); }

    CasioEmulator engine;
    int burstSize = 0;
    int failOpens = 0;
    QString failReason = QStringLiteral("Permission denied");
    std::vector<QPointer<ScriptedSerialPort>> ports;
    std::vector<std::unique_ptr<EmulatorLink>> links;
};
