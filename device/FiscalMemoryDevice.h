#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "common/Expected.h"
#include "device/DeviceMessages.h"
#include "device/Records.h"

namespace korvalen {

class ExchangeRecorder;
class StopRequest;

// Why an operation of the device did not give its value.
struct DeviceFailure {
    enum class Kind {
        PortNotOpened,  // the line did not open; `reason` is the system's
        LineLost,       // the line went away under an open port; `reason` is the system's
        NoAnswer,       // a frame went unanswered or an answer could not be read
        WrongPort,      // the printer did not take the fiscal-memory function
        PrinterError,   // the printer answered with an error: `printerCode`, `printerText`
        OtherModel,     // the records came in the layout of the model `otherModel`
        Stopped,        // the user stopped the operation
    };
    Kind kind = Kind::NoAnswer;
    QString reason;
    int printerCode = 0;
    QString printerText;
    QByteArray otherModel;

    bool operator==(const DeviceFailure&) const = default;
};

// What a user should hear of an operation that gave its value all the same: a field of a record
// that did not convert and reads as 0.
struct DeviceNote {
    QString text;
    MessageKind kind = MessageKind::Warning;

    bool operator==(const DeviceNote&) const = default;
};

// The value of a device operation, or why there is none (common/Expected.h), with the notes it
// made on the way whichever it came to: a read that failed after some records keeps theirs.
// A DeviceFailure is never a value, so it converts without unexpected().
template <class T>
class DeviceResult : public Expected<T, DeviceFailure> {
  public:
    using Expected<T, DeviceFailure>::Expected;
    DeviceResult(DeviceFailure failure)
        : Expected<T, DeviceFailure>(unexpected(std::move(failure))) {}

    std::vector<DeviceNote> notes;
};

// An operation that gives nothing but success.
struct Done {};

// What the printer says of itself.
struct PrinterStatus {
    QByteArray serialNumber;
    std::int32_t lastZ = 0;
};

// What a connection came to: the line, and the printer when it answered.
struct Connection {
    bool lineOpen = false;
    QString lineError;  // the system's reason when the line did not open
    bool answered = false;
    PrinterStatus printer;  // when answered
    // The key of the printer type its answer to the last Z showed ("fp700"); empty when it could
    // not tell (no Z report yet, no answer).
    QByteArray answeredModel;
    // The error the printer answered the connection with (0 for none) and its meaning.
    int printerError = 0;
    QString printerErrorText;
};

// Progress of a long read: bytes received so far out of `expected` (0 when unknown).
using ReadProgress = std::function<void(qint64 received, qint64 expected)>;
// The line went away under the open port, with the system's reason.
using LineLossWatch = std::function<void(const QString& reason)>;

// What the window and korvalen-read need of a fiscal printer: connect, check the port, refresh
// the status and read the three lists of its fiscal memory. Each operation returns its value or
// the failure, never an out-parameter to look at afterwards. A device lives on one thread and is
// used from it only; only the stop request may be made from another.
class FiscalMemoryDevice {
  public:
    virtual ~FiscalMemoryDevice() = default;

    // Opens the line (again) with the printer's settle and asks its identity and status.
    virtual Connection connect() = 0;
    // Whether the line is open now: false before a connection, after a failed one, or once the
    // line was lost. `lineError` is the reason of the last failure to open or of the loss.
    virtual bool lineOpen() const = 0;
    virtual QString lineError() const = 0;

    // The printer takes the fiscal-memory function: its line leads to the fiscal-memory port.
    virtual DeviceResult<Done> checkPort() = 0;
    // The status as the printer knows it now; a last Z in digits is required.
    virtual DeviceResult<PrinterStatus> refreshStatus() = 0;
    virtual DeviceResult<std::vector<ZRecord>> readZReports(std::int32_t fromZ,
                                                            std::int32_t toZ) = 0;
    virtual DeviceResult<std::vector<HeaderChangeRecord>> readHeaderChanges() = 0;
    virtual DeviceResult<std::vector<FaultRecord>> readFaultRecords() = 0;

    // Told of the progress of block reads; none by default.
    virtual void setProgress(ReadProgress progress) = 0;
    // Told when the line goes away, at once, whether an operation runs or not.
    virtual void setLineLossWatch(LineLossWatch watch) = 0;
    // Told of every transaction; null for none. Not owned.
    virtual void setRecorder(ExchangeRecorder* recorder) = 0;
    // Looked at between the steps of every operation; null for none. Not owned.
    virtual void setStopRequest(const StopRequest* stop) = 0;
};

}  // namespace korvalen
