/*
 * Records device messages in the order they arrive, so that a test can compare them by text and
 * kind and clear them between steps.
 */
#pragma once

#include <QString>
#include <vector>

#include "device/DeviceMessages.h"

using namespace korvalen;

// Keeps every device message for a test to look at.
class MessageCapture final : public DeviceMessages {
  public:
    struct Message {
        QString text;
        MessageKind kind;
        bool operator==(const Message&) const = default;
    };

    void showTransientMessage(const QString& text, MessageKind kind) override {
        messages_.push_back({text, kind});
    }

    // A reference, not a copy: clear() empties what the caller sees through it.
    const std::vector<Message>& messages() const { return messages_; }
    void clear() { messages_.clear(); }

  private:
    std::vector<Message> messages_;
};
