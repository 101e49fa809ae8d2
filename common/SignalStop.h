#pragma once

#include <QObject>

namespace korvalen {

class StopRequest;

// Turns SIGINT and SIGTERM into a stop request for as long as it lives, and wakes the event
// loop so that a wait sees it at once. The signals' earlier handlers come back at its end.
class SignalStop : public QObject {
    Q_OBJECT

  public:
    explicit SignalStop(StopRequest& stop, QObject* parent = nullptr);
    ~SignalStop() override;

    // The signal that asked to stop; 0 for none.
    int signalNumber() const;
};

}  // namespace korvalen
