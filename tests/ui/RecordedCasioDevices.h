#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "visit/DeviceSession.h"
#include "tests/support/FakeFiscalMemoryDevice.h"
#include "tests/support/ManualTickSource.h"

using namespace korvalen;

// The window's real CASIO devices, each wrapped so that the test learns the choice it was made
// for and whether it still lives, and can hold the device's thread in the middle of a block
// read (some of it came, not all) until the gate opens or the read is stopped. Their waits run on
// the test clock, which the device's thread alone uses: the settle, pauses and answer waits cost
// no real time.
class RecordedCasioDevices {
  public:
    struct Made {
        DeviceChoice choice;
        std::shared_ptr<std::atomic<bool>> alive;
    };

    // Holds the next block read that has begun to come at `gate`.
    Gate gate;
    std::atomic<bool> holdNextBlock = false;

    // Valid while this object lives; the window must go first.
    DeviceSession::DeviceMaker maker() {
        return [this](const DeviceChoice& choice, DeviceMessages* messages) {
            auto alive = std::make_shared<std::atomic<bool>>(true);
            {
                const std::lock_guard lock(mutex_);
                made_.push_back({choice, alive});
            }
            return std::unique_ptr<FiscalMemoryDevice>(
                std::make_unique<Wrapped>(casio_(choice, messages), *this, alive));
        };
    }

    std::vector<Made> all() const {
        const std::lock_guard lock(mutex_);
        return made_;
    }
    std::size_t size() const {
        const std::lock_guard lock(mutex_);
        return made_.size();
    }
    Made last() const {
        const std::lock_guard lock(mutex_);
        return made_.back();
    }

  private:
    class Wrapped final : public FiscalMemoryDevice {
      public:
        Wrapped(std::unique_ptr<FiscalMemoryDevice> device, RecordedCasioDevices& owner,
                std::shared_ptr<std::atomic<bool>> alive)
            : device_(std::move(device)), owner_(owner), alive_(std::move(alive)) {}
        ~Wrapped() override {
            device_.reset();
            *alive_ = false;
        }

        Connection connect() override { return device_->connect(); }
        bool lineOpen() const override { return device_->lineOpen(); }
        QString lineError() const override { return device_->lineError(); }
        DeviceResult<Done> checkPort() override { return device_->checkPort(); }
        DeviceResult<PrinterStatus> refreshStatus() override { return device_->refreshStatus(); }
        DeviceResult<std::vector<ZRecord>> readZReports(std::int32_t fromZ,
                                                        std::int32_t toZ) override {
            return device_->readZReports(fromZ, toZ);
        }
        DeviceResult<FakeDevice::HeaderChanges> readHeaderChanges() override {
            return device_->readHeaderChanges();
        }
        DeviceResult<FakeDevice::FaultRecords> readFaultRecords() override {
            return device_->readFaultRecords();
        }
        void setProgress(ReadProgress progress) override {
            device_->setProgress([this, progress](qint64 received, qint64 expected) {
                if (progress) progress(received, expected);
                if (received > 0 && owner_.holdNextBlock.exchange(false)) owner_.gate.pass(stop_);
            });
        }
        void setLineLossWatch(LineLossWatch watch) override {
            device_->setLineLossWatch(std::move(watch));
        }
        void setRecorder(ExchangeRecorder* recorder) override { device_->setRecorder(recorder); }
        void setStopRequest(const StopRequest* stop) override {
            stop_ = stop;
            device_->setStopRequest(stop);
        }

      private:
        std::unique_ptr<FiscalMemoryDevice> device_;
        RecordedCasioDevices& owner_;
        std::shared_ptr<std::atomic<bool>> alive_;
        const StopRequest* stop_ = nullptr;
    };

    ManualTickSource clock_;
    const DeviceSession::DeviceMaker casio_ = DeviceSession::casioDeviceMaker(clock_);
    mutable std::mutex mutex_;
    std::vector<Made> made_;
};
