#pragma once

#include <QByteArray>

namespace korvalen {

// Watches a driver's transactions without taking part: each transaction's command and data as it
// starts, then every frame the transaction sends with the answer frame it accepted. A recorder
// only looks; the transaction runs exactly as without one.
class ExchangeRecorder {
  public:
    virtual ~ExchangeRecorder() = default;
    // A transaction begins with `command` ("S", "F001", "I") and its data.
    virtual void onTransaction(const QByteArray& command, const QByteArray& data) = 0;
    // `sent` was answered with `answer` after `attempts` transmissions (1 when not repeated).
    virtual void onExchange(const QByteArray& sent, const QByteArray& answer, int attempts) = 0;
};

}  // namespace korvalen
