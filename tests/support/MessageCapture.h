#pragma once

#include <QString>
#include <vector>

#include "device/DeviceMessages.h"

// Keeps every device message for a test to look at.
class MessageCapture final : public DeviceMessages {
  public:
    struct Message {
        QString text;
        MessageKind kind;
        bool operator==(const Message&) const = default;
    };

    void ShowTransientMessage(const QString& text, MessageKind kind) override {
        FMessages.push_back({text, kind});
    }

    const std::vector<Message>& Messages() const { return FMessages; }
    void Clear() { FMessages.clear(); }

  private:
    std::vector<Message> FMessages;
};
