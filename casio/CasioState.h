#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>

#include "common/DateTime.h"

namespace korvalen {

// Link and printer state of the driver.
enum class ConnectionState : std::uint8_t {
    NotConnected = 0,
    Ready = 1,  // port open; the last status evaluation found no device error
    PortNotOpened = 2,
    NotInitialised = 3,  // port open, but the device did not answer its identity or status
    DeviceError = 5,
};

// Status flag positions that carry a meaning.
enum class StatusFlag : int {
    SignBlockOpen = 5,
    CmosReloaded = 6,
    CmosReset = 8,
    FiscalMemoryNearlyFull = 9,
    ZReportDue = 10,
    NoRoomForSignatures = 11,
};

// The twelve status flags of the printer's last answer, by position or by meaning.
class StatusFlags {
  public:
    static constexpr std::size_t Count = 12;

    bool& operator[](std::size_t position) { return bits_[position]; }
    bool operator[](std::size_t position) const { return bits_[position]; }
    bool& operator[](StatusFlag flag) { return bits_[static_cast<std::size_t>(flag)]; }
    bool operator[](StatusFlag flag) const { return bits_[static_cast<std::size_t>(flag)]; }
    void fill(bool on) { bits_.fill(on); }
    static constexpr std::size_t size() { return Count; }

    bool operator==(const StatusFlags&) const = default;

  private:
    std::array<bool, Count> bits_{};
};

// What a device knows of its line and its printer. Drivers keep it current; callers read it.
struct DeviceState {
    std::int32_t comNumber = 0;
    std::int32_t baud = 0;
    QByteArray parity;  // at most one letter
    std::uint8_t dataBits = 0;
    std::uint8_t stopBits = 0;
    ConnectionState connectionState = ConnectionState::NotConnected;
    StatusFlags statusFlags{};
    QByteArray serialNumber;
    QByteArray extraInfo;
    std::int32_t lastError = 0;
    QString lastErrorText;
    DateTime lastCommTime = 0;
    std::int32_t totalSignatures = 0;
    std::int32_t daySignatures = 0;
    DateTime lastZDate = 0;
    std::int32_t nextZ = 0;
    std::int32_t lastZ = 0;
    // Set when the last read of Z records was answered in another model's record layout: that
    // model's key ("fp500", "fp700"); empty otherwise.
    QByteArray foreignModel;
};

}  // namespace korvalen
