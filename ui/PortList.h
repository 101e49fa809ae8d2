#pragma once

#include <QComboBox>
#include <QString>

namespace korvalen {

struct SerialDeviceInfo;

// The port list: COM1: to COM255:, then the serial devices the system reports, by their system
// names. The devices follow the system on refresh(); the chosen entry keeps its place and its
// choice, and a chosen device that the system no longer reports stays, marked as gone, instead
// of giving way to another port. Its entries are known by name: the text of a COM<n> entry, the
// system name of a device (a gone one's text carries the mark).
class PortList : public QComboBox {
    Q_OBJECT

  public:
    static constexpr int ComPortCount = 255;
    static constexpr int LocationRole = Qt::UserRole + 1;  // where a device opens
    static constexpr int NameRole = Qt::UserRole + 2;      // a device's system name

    explicit PortList(QWidget* parent = nullptr);

    // Fills an empty list: the COM ports, then the devices the system reports now.
    void fill();
    // Brings the devices up to date with what the system reports now. Selects nothing and
    // raises no activation.
    void refresh();

    // The chosen entry's name, and where it opens (empty: by its name).
    QString chosenName() const;
    QString chosenLocation() const;
    // Chooses the entry of that name; a name the list lacks is added as a gone device.
    void choose(const QString& name);
    // True when the entry at `index` is a device the system no longer reports.
    bool isGone(int index) const;

    // The text of a device that the system no longer reports.
    static QString goneText(const QString& name);

    void showPopup() override;

  signals:
    // The list is about to open; a handler may still change its items.
    void aboutToOpen();

  private:
    QString entryName(int index) const;
    int entryOf(const QString& name) const;
    void setDevice(int index, const SerialDeviceInfo& device, bool gone);
    void insertGone(const QString& name);
};

}  // namespace korvalen
