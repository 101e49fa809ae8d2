#pragma once

#include <QComboBox>
#include <QString>
#include <optional>
#include <vector>

#include "ui/PortEntries.h"

namespace korvalen {

// The port list: the ports that exist first (the adapters, named with their maker and
// description, then the other serial ports the system reports), then, under a separator, COM1:
// to COM255:, each marked when the device it leads to is not there. The list follows the system
// on refresh(); the chosen entry keeps its place and its choice, and a chosen device that the
// system no longer reports stays, marked as gone, instead of giving way to another port. Its
// entries are known by name: "COM<n>:" for a COM number, the system name of a device.
class PortList : public QComboBox {
    Q_OBJECT

  public:
    static constexpr int ComPortCount = 255;
    static constexpr int LocationRole = Qt::UserRole + 1;  // where a device opens
    static constexpr int NameRole = Qt::UserRole + 2;      // the entry's name

    explicit PortList(QWidget* parent = nullptr);

    // Fills an empty list with the ports as the system has them now.
    void fill();
    // Brings the list up to date with what the system reports now. Selects nothing and raises no
    // activation.
    void refresh();

    // Chooses the entry the window starts on: a COM number the user mapped, else `remembered`
    // (empty: none), else the first entry.
    void chooseAtStart(const QString& remembered);

    // The chosen entry's name, and where it opens (empty: by its name).
    QString chosenName() const;
    QString chosenLocation() const;
    // Chooses the entry of that name; a name the list lacks is added as a gone device.
    void choose(const QString& name);
    // The index of the entry of that name, or -1.
    int entryOf(const QString& name) const;
    // True when the entry at `index` is a device the system no longer reports.
    bool isGone(int index) const;
    // True when the entry at `index` is a COM number whose device is not there.
    bool isMissing(int index) const;
    // True when the entry at `index` is a port that the system reports, or a gone one.
    bool isDevice(int index) const;

    // The text of a device that the system no longer reports.
    static QString goneText(const QString& name) { return goneDeviceText(name); }

    void showPopup() override;

  protected:
    // A text wider than the closed list ends in an ellipsis, not cut in the middle of a letter.
    void paintEvent(QPaintEvent* event) override;

  signals:
    // The list is about to open; a handler may still change its items.
    void aboutToOpen();

  private:
    QString entryName(int index) const;
    std::optional<SerialDeviceInfo> chosenDevice() const;
    void showEntries(const std::vector<PortEntry>& entries);
    void placeEntry(int index, const PortEntry& entry);
    void setEntry(int index, const PortEntry& entry);

    std::vector<SerialDeviceInfo> reported_;
    std::vector<ComTarget> comTargets_;
};

}  // namespace korvalen
