#include "ui/PortList.h"

#include <algorithm>
#include <vector>

#include "serial/SerialDevices.h"

namespace korvalen {

namespace {
constexpr int GoneRole = Qt::UserRole + 3;
}

PortList::PortList(QWidget* parent) : QComboBox(parent) {}

void PortList::fill() {
    for (int i = 1; i <= ComPortCount; ++i) addItem(QStringLiteral("COM%1:").arg(i));
    for (const SerialDeviceInfo& device : serialDevices()) {
        addItem(QString());
        setDevice(count() - 1, device, false);
    }
}

QString PortList::goneText(const QString& name) {
    return QStringLiteral("%1 (αποσυνδέθηκε)").arg(name);
}

void PortList::refresh() {
    const int chosen = currentIndex();
    const bool deviceChosen = chosen >= ComPortCount;
    const QString chosenName = deviceChosen ? entryName(chosen) : QString();
    std::vector<SerialDeviceInfo> devices = serialDevices();
    const auto byName = [](const SerialDeviceInfo& a, const SerialDeviceInfo& b) {
        return a.name < b.name;
    };
    const bool chosenGone = deviceChosen && std::none_of(devices.begin(), devices.end(),
                                                         [&](const SerialDeviceInfo& d) {
                                                             return d.name == chosenName;
                                                         });
    if (chosenGone) {
        // Kept with what it had: a read still tries it where it was, and says why it fails.
        const SerialDeviceInfo kept{chosenName, itemData(chosen, LocationRole).toString(), {}, {}};
        devices.insert(std::upper_bound(devices.begin(), devices.end(), kept, byName), kept);
    }
    // Every device entry but the chosen one goes; the chosen one is never removed, so the
    // choice never passes to another entry, not even for a moment.
    for (int i = count() - 1; i >= ComPortCount; --i)
        if (i != chosen) removeItem(i);
    int at = ComPortCount;
    for (const SerialDeviceInfo& device : devices) {
        const bool isChosen = deviceChosen && device.name == chosenName;
        if (!isChosen) insertItem(at, QString());
        setDevice(at, device, isChosen && chosenGone);
        ++at;
    }
}

void PortList::setDevice(int index, const SerialDeviceInfo& device, bool gone) {
    setItemText(index, gone ? goneText(device.name) : device.name);
    setItemData(index, device.name, NameRole);
    setItemData(index, device.location, LocationRole);
    setItemData(index, gone, GoneRole);
    // A gone device keeps the maker and description it was reported with.
    if (gone) return;
    const QString tip = QStringList{device.manufacturer, device.description}.join(u'\n').trimmed();
    setItemData(index, tip.isEmpty() ? QVariant() : QVariant(tip), Qt::ToolTipRole);
}

QString PortList::entryName(int index) const {
    const QVariant name = itemData(index, NameRole);
    return name.isValid() ? name.toString() : itemText(index);
}

int PortList::entryOf(const QString& name) const {
    for (int i = 0; i < count(); ++i)
        if (entryName(i) == name) return i;
    return -1;
}

QString PortList::chosenName() const {
    return currentIndex() < 0 ? QString() : entryName(currentIndex());
}

QString PortList::chosenLocation() const {
    return currentData(LocationRole).toString();
}

bool PortList::isGone(int index) const {
    return itemData(index, GoneRole).toBool();
}

void PortList::choose(const QString& name) {
    if (entryOf(name) < 0) insertGone(name);
    setCurrentIndex(entryOf(name));
}

void PortList::insertGone(const QString& name) {
    int at = ComPortCount;
    while (at < count() && entryName(at) < name) ++at;
    insertItem(at, QString());
    setDevice(at, {name, {}, {}, {}}, true);
}

void PortList::showPopup() {
    emit aboutToOpen();
    QComboBox::showPopup();
}

}  // namespace korvalen
