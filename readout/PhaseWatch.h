/*
 * Wraps a FiscalMemoryDevice so that a caller learns which part of a read is beginning. Calls pass
 * straight through to the wrapped device; the three record reads first call `started_`, so a phase
 * is announced even when its read then fails. Progress, line-loss watch, recorder and stop request
 * are set on the wrapped device, and nothing of them is kept here.
 */
#pragma once

#include <functional>

#include "device/FiscalMemoryDevice.h"
#include "readout/ReadProgressText.h"

namespace korvalen {

// A device seen through the parts of a read: before each of the three record reads it tells
// `started` which part begins (with the Z reports asked for), then does what `device` does.
class PhaseWatch final : public FiscalMemoryDevice {
  public:
    using PhaseStarted = std::function<void(ReadPhase phase, std::int32_t zCount)>;

    // Keeps a reference, so `device` must outlive this object. `started` must hold a function,
    // because calling an empty std::function throws.
    PhaseWatch(FiscalMemoryDevice& device, PhaseStarted started)
        : device_(device), started_(std::move(started)) {}

    Connection connect() override { return device_.connect(); }
    bool lineOpen() const override { return device_.lineOpen(); }
    QString lineError() const override { return device_.lineError(); }
    DeviceResult<Done> checkPort() override { return device_.checkPort(); }
    DeviceResult<PrinterStatus> refreshStatus() override { return device_.refreshStatus(); }
    DeviceResult<std::vector<ZRecord>> readZReports(std::int32_t fromZ, std::int32_t toZ) override {
        // Both ends count: Z 5 to 12 gives 12 - 5 + 1 = 8. A range that ends before it starts is
        // announced as 0.
        started_(ReadPhase::ZReports, toZ >= fromZ ? toZ - fromZ + 1 : 0);
        return device_.readZReports(fromZ, toZ);
    }
    DeviceResult<std::vector<HeaderChangeRecord>> readHeaderChanges() override {
        started_(ReadPhase::HeaderChanges, 0);
        return device_.readHeaderChanges();
    }
    DeviceResult<std::vector<FaultRecord>> readFaultRecords() override {
        started_(ReadPhase::FaultRecords, 0);
        return device_.readFaultRecords();
    }
    void setProgress(ReadProgress progress) override { device_.setProgress(std::move(progress)); }
    void setLineLossWatch(LineLossWatch watch) override {
        device_.setLineLossWatch(std::move(watch));
    }
    void setRecorder(ExchangeRecorder* recorder) override { device_.setRecorder(recorder); }
    void setStopRequest(const StopRequest* stop) override { device_.setStopRequest(stop); }

  private:
    FiscalMemoryDevice& device_;
    PhaseStarted started_;
};

}  // namespace korvalen
