#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "device/TDigitalSignDM.h"
#include "tests/support/ManualTickSource.h"
#include "ui/TForm1.h"
#include "ui/ZTable.h"

// A device whose operations do what the test says, so that a read can fail at any step, take
// time (waiting by processing events, as a real one does) or let the user act in the middle.
class FakeDevice : public TDigitalSignDM {
  public:
    using TDigitalSignDM::TDigitalSignDM;

    std::function<bool()> openPort = [] { return true; };
    std::function<bool(std::int32_t)> selectFunction = [](std::int32_t) { return true; };
    std::function<bool(std::int32_t, std::int32_t, TZData&)> readZRecords =
        [](std::int32_t, std::int32_t, TZData&) { return true; };
    std::function<bool(TMData&)> readHeaderChanges = [](TMData&) { return true; };
    std::function<bool(TNData&)> readFaultRecords = [](TNData&) { return true; };
    QStringList calls;

    bool OpenPort() override {
        calls << QStringLiteral("OpenPort");
        return openPort();
    }
    bool InitializeDevice() override {
        calls << QStringLiteral("InitializeDevice");
        return true;
    }
    bool SelectFunction(std::int32_t number) override {
        calls << QStringLiteral("SelectFunction %1").arg(number);
        return selectFunction(number);
    }
    bool ReadZRecords(std::int32_t fromZ, std::int32_t toZ, TZData& records) override {
        calls << QStringLiteral("ReadZRecords %1 %2").arg(fromZ).arg(toZ);
        return readZRecords(fromZ, toZ, records);
    }
    bool ReadHeaderChanges(TMData& records) override {
        calls << QStringLiteral("ReadHeaderChanges");
        return readHeaderChanges(records);
    }
    bool ReadFaultRecords(TNData& records) override {
        calls << QStringLiteral("ReadFaultRecords");
        return readFaultRecords(records);
    }
};

// Every device a window made, with the type and port it was made for (the port as set when it
// connected).
struct MadeDevice {
    PrinterType type;
    QPointer<FakeDevice> device;
    int comNumberAtConnect = 0;
};

// A record of the modal messages a window showed.
struct ShownMessage {
    QString text;
    MessageKind kind;
    bool operator==(const ShownMessage&) const = default;
};

inline TZRecord ZRecord(std::int32_t zNo, std::int32_t disconnections = 0) {
    TZRecord record;
    record.ZNo = zNo;
    record.ZDate = 45000 + zNo + 0.5;
    record.DS = QByteArray("SIG") + QByteArray::number(zNo);
    record.GPN = 1000 + zNo;
    record.DisconnectionCount = disconnections;
    return record;
}

inline std::vector<std::int32_t> ZColumnOf(const ZTable& table) {
    std::vector<std::int32_t> values;
    for (const ZRow& row : table.Rows()) values.push_back(row.Z);
    return values;
}
