/*
 * Keeps a combo box in step with the serial ports and COM numbers without disturbing the user's
 * choice. fill and refresh take a snapshot of both, portEntries turns it into the wanted lines,
 * and showEntries edits the existing items until they match. Entries are matched by name, and the
 * other facts about each one travel as item data, which the query methods read back. choose and
 * chooseAtStart work from the last snapshot, so fill has to run before them.
 */
#include "ui/PortList.h"

#include <QStringList>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <algorithm>

namespace korvalen {

namespace {
// These must differ from each other and from NameRole and LocationRole, because setEntry stores
// them on the same item.
constexpr int GoneRole = Qt::UserRole + 3;
constexpr int MissingRole = Qt::UserRole + 4;
constexpr int KindRole = Qt::UserRole + 5;
constexpr int MakerRole = Qt::UserRole + 6;
constexpr int DescriptionRole = Qt::UserRole + 7;

bool isDeviceKind(PortEntry::Kind kind) {
    return kind == PortEntry::Kind::Adapter || kind == PortEntry::Kind::SerialPort;
}
}  // namespace

PortList::PortList(QWidget* parent) : QComboBox(parent) {}

void PortList::fill() {
    reported_ = reportedSerialDevices();
    comTargets_ = comTargets();
    showEntries(portEntries(reported_, std::nullopt, comTargets_));
}

// Unlike fill, this hands the chosen device to portEntries, so a device unplugged while chosen
// stays listed as gone; once reported again, the same item loses the mark.
void PortList::refresh() {
    reported_ = reportedSerialDevices();
    comTargets_ = comTargets();
    showEntries(portEntries(reported_, chosenDevice(), comTargets_));
}

std::optional<SerialDeviceInfo> PortList::chosenDevice() const {
    const int chosen = currentIndex();
    if (chosen < 0 || !isDevice(chosen)) return std::nullopt;
    return SerialDeviceInfo{entryName(chosen), itemData(chosen, LocationRole).toString(),
                            itemData(chosen, MakerRole).toString(),
                            itemData(chosen, DescriptionRole).toString()};
}

// Turns the items into `entries` one by one. The chosen item is never removed, so the choice
// never passes to another entry, not even for a moment.
void PortList::showEntries(const std::vector<PortEntry>& entries) {
    const auto wanted = [&](const QString& name) {
        return std::any_of(entries.begin(), entries.end(),
                           [&](const PortEntry& entry) { return entry.name == name; });
    };
    // Going backwards, a removal does not shift the items still to be checked; currentIndex() is
    // read afresh each time because it does shift.
    for (int i = count() - 1; i >= 0; --i)
        if (i != currentIndex() && !wanted(entryName(i))) removeItem(i);
    for (int i = 0; i < int(entries.size()); ++i) {
        placeEntry(i, entries[std::size_t(i)]);
        setEntry(i, entries[std::size_t(i)]);
    }
    // Whatever is left past the wanted entries goes, except a chosen item that is not among them:
    // that one has been pushed to the end and stays.
    for (int i = count() - 1; i >= int(entries.size()); --i)
        if (i != currentIndex()) removeItem(i);
}

// Makes the item at `index` the one named as `entry` is, moving the chosen item never.
void PortList::placeEntry(int index, const PortEntry& entry) {
    while (index >= count() || entryName(index) != entry.name) {
        int at = -1;
        for (int i = index + 1; i < count() && at < 0; ++i)
            if (entryName(i) == entry.name) at = i;
        // The chosen item cannot be taken out and inserted again, so the items in front of it go
        // until it moves up. With A, B and the chosen C, and C wanted at 0, A and then B are
        // removed.
        if (at == currentIndex() && index < count()) {
            removeItem(index);  // it comes again in its own place further on
            continue;
        }
        if (at >= 0) removeItem(at);
        if (entry.kind == PortEntry::Kind::Separator)
            insertSeparator(index);
        else
            insertItem(index, QString());
        return;
    }
}

void PortList::setEntry(int index, const PortEntry& entry) {
    if (entry.kind == PortEntry::Kind::Separator) return;
    setItemText(index, entry.text);
    setItemData(index, entry.name, NameRole);
    setItemData(index, int(entry.kind), KindRole);
    setItemData(index, entry.gone, GoneRole);
    setItemData(index, entry.missing, MissingRole);
    if (!isDeviceKind(entry.kind)) {
        setItemData(index, QVariant(), LocationRole);
        setItemData(index, entry.com.target, Qt::ToolTipRole);
        return;
    }
    setItemData(index, entry.device.location, LocationRole);
    setItemData(index, entry.device.manufacturer, MakerRole);
    setItemData(index, entry.device.description, DescriptionRole);
    // Trimming drops the line break left when only one of the two is known; with neither, the
    // invalid QVariant clears the tooltip.
    const QString tip =
        QStringList{entry.device.manufacturer, entry.device.description}.join(u'\n').trimmed();
    setItemData(index, tip.isEmpty() ? QVariant() : QVariant(tip), Qt::ToolTipRole);
}

QString PortList::entryName(int index) const {
    return itemData(index, NameRole).toString();
}

int PortList::entryOf(const QString& name) const {
    // Separators carry no name, so an empty name would otherwise find one of them.
    if (name.isEmpty()) return -1;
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

bool PortList::isMissing(int index) const {
    return itemData(index, MissingRole).toBool();
}

bool PortList::isDevice(int index) const {
    const QVariant kind = itemData(index, KindRole);
    // A separator has no kind stored, and its invalid value would convert to 0, which is
    // Kind::Adapter; hence the isValid() check.
    return kind.isValid() && isDeviceKind(PortEntry::Kind(kind.toInt()));
}

void PortList::choose(const QString& name) {
    if (entryOf(name) >= 0) {
        setCurrentIndex(entryOf(name));
        return;
    }
    // Shown where it would be had the system reported it, marked as gone; a gone entry chosen
    // until now leaves once it is no longer the choice.
    const std::vector<PortEntry> entries =
        portEntries(reported_, SerialDeviceInfo{name, {}, {}, {}}, comTargets_);
    // The first pass adds the new name while the old choice is still protected. Only after the
    // choice has moved can the second pass remove an old entry that is no longer wanted.
    showEntries(entries);
    setCurrentIndex(entryOf(name));
    showEntries(entries);
}

void PortList::chooseAtStart(const QString& remembered) {
    const QString name = startPortName(comTargets_, remembered, entryName(0));
    // An empty name would end in setCurrentIndex(-1) and leave nothing chosen.
    if (!name.isEmpty()) choose(name);
}

void PortList::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    // Only the painted copy is shortened; the item keeps its full text for the list.
    option.currentText = fontMetrics().elidedText(option.currentText, Qt::ElideRight, field.width());
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

void PortList::showPopup() {
    // Emitted before the popup is built, so a directly connected slot can still update the items
    // it will show.
    emit aboutToOpen();
    QComboBox::showPopup();
}

}  // namespace korvalen
