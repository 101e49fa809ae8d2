#include "ui/PortEntries.h"

#include <QStringList>
#include <algorithm>

#include "serial/PortNames.h"
#include "serial/PortPath.h"

namespace korvalen {

namespace {

using Kind = PortEntry::Kind;

// An adapter is told apart by what the system knows of it: built-in ports come with no maker and
// no description.
bool isAdapter(const SerialDeviceInfo& device) {
    return !device.manufacturer.trimmed().isEmpty() || !device.description.trimmed().isEmpty();
}

QString comName(int number) {
    return QStringLiteral("COM%1:").arg(number);
}

// The maker and the description as the system reports them, once each.
QString reportedAs(const SerialDeviceInfo& device) {
    QStringList parts;
    for (const QString& part : {device.manufacturer.trimmed(), device.description.trimmed()})
        if (!part.isEmpty() && !parts.contains(part, Qt::CaseInsensitive)) parts << part;
    return parts.join(u' ');
}

// The COM number that leads to the device, for those who know their ports by number.
std::optional<int> comLeadingTo(const SerialDeviceInfo& device,
                                const std::vector<ComTarget>& comTargets) {
    const auto found = std::find_if(comTargets.begin(), comTargets.end(), [&](const ComTarget& com) {
        return !com.missing && !device.location.isEmpty() && com.target == device.location;
    });
    if (found == comTargets.end()) return std::nullopt;
    return found->number;
}

PortEntry deviceEntry(const SerialDeviceInfo& device, bool gone,
                      const std::vector<ComTarget>& comTargets) {
    PortEntry entry;
    entry.kind = isAdapter(device) ? Kind::Adapter : Kind::SerialPort;
    entry.name = device.name;
    entry.device = device;
    entry.gone = gone;
    if (gone) {
        entry.text = goneDeviceText(device.name);
        return entry;
    }
    entry.text = device.name;
    if (entry.kind == Kind::Adapter) entry.text += QStringLiteral(" — ") + reportedAs(device);
    if (const std::optional<int> number = comLeadingTo(device, comTargets))
        entry.text += QStringLiteral(" (%1)").arg(comName(*number));
    return entry;
}

PortEntry comEntry(const ComTarget& com) {
    PortEntry entry;
    entry.kind = Kind::ComPort;
    entry.name = comName(com.number);
    entry.com = com;
    entry.missing = com.missing;
    if (com.missing)
        entry.text = missingComText(com.number, com.target);
    else if (com.mapped)
        entry.text = QStringLiteral("%1 (%2)").arg(entry.name, com.target);
    else
        entry.text = entry.name;
    return entry;
}

}  // namespace

QString startPortName(const std::vector<ComTarget>& comTargets, const QString& remembered,
                      const QString& firstEntry) {
    const auto mapped = std::find_if(comTargets.begin(), comTargets.end(),
                                     [](const ComTarget& com) { return com.mapped; });
    if (mapped != comTargets.end()) return comName(mapped->number);
    return remembered.isEmpty() ? firstEntry : remembered;
}

QString goneDeviceText(const QString& name) {
    return QStringLiteral("%1 (αποσυνδέθηκε)").arg(name);
}

QString missingComText(int number, const QString& target) {
    return QStringLiteral("%1 (δεν υπάρχει: %2)").arg(comName(number), target);
}

std::vector<PortEntry> portEntries(const std::vector<SerialDeviceInfo>& reported,
                                   const std::optional<SerialDeviceInfo>& chosenDevice,
                                   const std::vector<ComTarget>& comTargets) {
    std::vector<PortEntry> devices;
    for (const SerialDeviceInfo& device : reported)
        if (!device.name.isEmpty()) devices.push_back(deviceEntry(device, false, comTargets));
    const auto named = [](const QString& name) {
        return [name](const PortEntry& entry) { return entry.name == name; };
    };
    // Kept with what it had: a read still tries it where it was, and says why it fails.
    if (chosenDevice && !chosenDevice->name.isEmpty() &&
        std::none_of(devices.begin(), devices.end(), named(chosenDevice->name)))
        devices.push_back(deviceEntry(*chosenDevice, true, comTargets));
    // Adapters first, then the other ports, each by name.
    std::stable_sort(devices.begin(), devices.end(), [](const PortEntry& a, const PortEntry& b) {
        return std::pair(a.kind, a.name) < std::pair(b.kind, b.name);
    });

    std::vector<PortEntry> entries = std::move(devices);
    if (!entries.empty()) {
        PortEntry separator;
        separator.kind = Kind::Separator;
        entries.push_back(separator);
    }
    for (const ComTarget& com : comTargets) entries.push_back(comEntry(com));
    return entries;
}

std::vector<ComTarget> comTargets() {
    std::vector<ComTarget> targets;
    for (int number = FirstComNumber; number <= LastComNumber; ++number) {
        ComTarget com;
        com.number = number;
        com.target = resolvePortName(number);
        com.mapped = isComPortRedirected(number);
        // A network port is not looked at: only its connection tells whether it is there.
        com.missing = !isRfc2217Address(com.target) &&
                      portPathKind(devicePathOf(com.target)) == PortPathKind::Missing;
        targets.push_back(com);
    }
    return targets;
}

}  // namespace korvalen
