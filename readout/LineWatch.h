#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

namespace korvalen {

class SerialPort;
class SignatureDevice;

// Keeps the reason of a line that went away under a device's open port. A loss during a wait is
// only seen by the driver as a printer that stopped answering; the reason tells the user why.
class LineWatch : public QObject {
    Q_OBJECT

  public:
    explicit LineWatch(QObject* parent = nullptr) : QObject(parent) {}

    // Watches the port of `device` (none when it has none) and forgets an earlier loss.
    void watch(SignatureDevice* device);
    void forget() {
        reason_.clear();
        lost_ = false;
    }

    bool lost() const { return lost_; }
    // The system's or the network's reason; may be empty even when the line was lost.
    QString reason() const { return reason_; }

  signals:
    void lineLost(const QString& reason);

  private:
    QPointer<SerialPort> port_;
    QString reason_;
    bool lost_ = false;
};

}  // namespace korvalen
