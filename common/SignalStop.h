#pragma once

#include <QObject>

namespace korvalen {

class StopRequest;

// Turns SIGINT and SIGTERM into a request on `stop` for the rest of the program: from the call
// on, they no longer end it. A program that must answer them at every moment calls it first.
void catchStopSignals(StopRequest& stop);

// The signal that asked to stop since catchStopSignals or a SignalStop caught them; 0 for none.
int caughtStopSignal();

// Turns SIGINT and SIGTERM into a stop request for as long as it lives, and wakes the event
// loop so that a wait sees it at once. When catchStopSignals caught them already, a signal that
// came before stays seen and the signals stay caught at its end; else their earlier handlers
// come back.
class SignalStop : public QObject {
    Q_OBJECT

  public:
    explicit SignalStop(StopRequest& stop, QObject* parent = nullptr);
    ~SignalStop() override;

    // The signal that asked to stop; 0 for none.
    int signalNumber() const;
};

}  // namespace korvalen
