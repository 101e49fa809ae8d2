#pragma once

#include <QString>
#include <cstdint>

namespace korvalen {

// Icon kinds of the program's message windows.
enum class MessageKind : std::uint8_t {
    None = 1,
    Information = 2,
    Warning = 3,
    Error = 4,
};

// How a device tells the user what the printer reports. The window shows these in its transient
// message window; tests capture them. Implementations may process pending events.
class DeviceMessages {
  public:
    virtual ~DeviceMessages() = default;
    virtual void showTransientMessage(const QString& text, MessageKind kind) = 0;
};

// Drops every message; the sink of devices created without one.
class SilentDeviceMessages final : public DeviceMessages {
  public:
    void showTransientMessage(const QString&, MessageKind) override {}
};

}  // namespace korvalen
