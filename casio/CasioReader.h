#pragma once

#include <memory>

#include "casio/PrinterTypes.h"
#include "device/FiscalMemoryDevice.h"
#include "serial/LineChoice.h"

namespace korvalen {

class CasioDriver;
class DeviceMessages;
class SerialPort;
class TickSource;

// Makes the driver of `type`, which owns `port` (the line's port when `port` is null). Its
// messages go to `messages` (not owned; null for none).
std::unique_ptr<CasioDriver> createDriver(PrinterType type, const LineChoice& line,
                                          DeviceMessages* messages, SerialPort* port = nullptr);

// A CASIO printer's fiscal memory as the window and korvalen-read read it, over the driver it
// owns: the driver's values, a failure to answer named a line loss when the line went away
// under it, and the driver's progress and line loss handed on.
class CasioReader final : public FiscalMemoryDevice {
  public:
    // The driver talks through `port` when given (it owns it), else through the port of `line`.
    // Its messages go to `messages` (not owned; null for none).
    CasioReader(PrinterType type, const LineChoice& line, DeviceMessages* messages,
                SerialPort* port = nullptr);
    ~CasioReader() override;
    CasioReader(const CasioReader&) = delete;
    CasioReader& operator=(const CasioReader&) = delete;

    Connection connect() override;
    bool lineOpen() const override;
    QString lineError() const override;
    DeviceResult<Done> checkPort() override;
    DeviceResult<PrinterStatus> refreshStatus() override;
    DeviceResult<std::vector<ZRecord>> readZReports(std::int32_t fromZ, std::int32_t toZ) override;
    DeviceResult<std::vector<HeaderChangeRecord>> readHeaderChanges() override;
    DeviceResult<std::vector<FaultRecord>> readFaultRecords() override;
    void setProgress(ReadProgress progress) override;
    void setLineLossWatch(LineLossWatch watch) override;
    void setRecorder(ExchangeRecorder* recorder) override;
    void setStopRequest(const StopRequest* stop) override;
    // The clock of the driver's waits and its port's (not owned): the system clock unless set.
    void setClock(TickSource& clock);

  private:
    // The driver's failure to answer named a line loss when the line went away under it.
    template <class T>
    DeviceResult<T> withLine(DeviceResult<T> result) const;

    std::unique_ptr<CasioDriver> driver_;
    ReadProgress progress_;
    LineLossWatch lineLossWatch_;
    bool lost_ = false;
    QString lostReason_;
};

}  // namespace korvalen
