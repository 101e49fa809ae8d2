#include "emulator/MemoryGenerator.h"

#include <QString>
#include <algorithm>

#include "common/Cp1253.h"
#include "emulator/SeededRandom.h"

namespace korvalen::emu {

namespace {

QByteArray hexSignature(SeededRandom& random) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    QByteArray signature(40, '0');
    for (char& c : signature) c = Hex[random.below(16)];
    return signature;
}

QDate lastSunday(int year, int month) {
    QDate day(year, month, QDate(year, month, 1).daysInMonth());
    return day.addDays(-(day.dayOfWeek() % 7));
}

const char16_t* const Businesses[] = {
    u"ΚΑΦΕΤΕΡΙΑ Ο ΓΙΑΝΝΗΣ", u"ΠΑΝΤΟΠΩΛΕΙΟ ΠΑΠΑΔΟΠΟΥΛΟΥ", u"ΦΑΡΜΑΚΕΙΟ ΚΩΝΣΤΑΝΤΙΝΟΥ",
    u"ΑΡΤΟΠΟΙΕΙΟ Η ΣΤΑΧΥΑ", u"ΒΙΒΛΙΟΠΩΛΕΙΟ ΑΛΦΑ",        u"ΤΑΒΕΡΝΑ ΤΟ ΛΙΜΑΝΙ",
};
const char16_t* const Streets[] = {
    u"ΕΡΜΟΥ 12", u"ΑΘΗΝΑΣ 45", u"ΤΣΙΜΙΣΚΗ 101", u"ΚΟΡΑΗ 7", u"ΒΕΝΙΖΕΛΟΥ 233",
};
const char16_t* const Towns[] = {
    u"ΑΘΗΝΑ", u"ΘΕΣΣΑΛΟΝΙΚΗ", u"ΠΑΤΡΑ", u"ΗΡΑΚΛΕΙΟ", u"ΛΑΡΙΣΑ", u"ΒΟΛΟΣ",
};

template <size_t N>
QString pick(SeededRandom& random, const char16_t* const (&list)[N]) {
    return QString::fromUtf16(list[random.below(N)]);
}

std::array<QByteArray, 6> headerLines(SeededRandom& random) {
    const QString taxNumber = QString::number(random.between(10'000'000, 99'999'999)) +
                              QString::number(random.between(0, 9));
    return {encodeCp1253(pick(random, Businesses)),
            encodeCp1253(pick(random, Streets)),
            encodeCp1253(pick(random, Towns)),
            encodeCp1253(QStringLiteral("ΑΦΜ ") + taxNumber),
            encodeCp1253(QStringLiteral("ΔΟΥ ") + pick(random, Towns)),
            encodeCp1253(QStringLiteral("ΤΗΛ 210") +
                         QString::number(random.between(1'000'000, 9'999'999)))};
}

bool has(const std::vector<int>& zs, int z) {
    return std::find(zs.begin(), zs.end(), z) != zs.end();
}

// A header of its own for an event at Z `z`, from draws apart from the memory's; its ΑΦΜ is
// never the one it replaces.
std::array<QByteArray, 6> eventHeaderLines(std::uint64_t seed, int z,
                                           const std::vector<HeaderChangeRecord>& before) {
    SeededRandom random(seed * 1'000'003u + std::uint64_t(z));
    std::array<QByteArray, 6> lines = headerLines(random);
    if (!before.empty() && before.back().lines[3] == lines[3]) {
        QByteArray& tax = lines[3];
        tax[tax.size() - 1] = tax.back() == '9' ? '0' : char(tax.back() + 1);
    }
    return lines;
}

}  // namespace

bool isWorkingDay(const QDate& day) {
    if (day.dayOfWeek() > 5) return false;
    static constexpr int Holidays[][2] = {{1, 1},  {1, 6},   {3, 25},  {5, 1},
                                          {8, 15}, {10, 28}, {12, 25}, {12, 26}};
    for (const auto& holiday : Holidays)
        if (day.month() == holiday[0] && day.day() == holiday[1]) return false;
    return true;
}

bool isSummerTime(const QDate& day) {
    return day >= lastSunday(day.year(), 3) && day < lastSunday(day.year(), 10);
}

FiscalMemory generateFiscalMemory(const GeneratorOptions& options) {
    SeededRandom random(options.seed);
    FiscalMemory m;
    m.model = options.model;
    m.serialNumber = options.serialNumber.isEmpty()
                         ? "CAS" + QByteArray::number(random.between(10'000'000, 99'999'999))
                         : options.serialNumber;

    int gpn = random.between(1, 500);
    int disconnections = 0;
    int counter3 = 0;
    int faults = 0;
    int interventions = 0;
    int headerChanges = 0;
    int totalSignatures = 0;
    QDate day = options.firstDay;
    const int count = std::clamp(options.zReports, 0, 9999);
    m.zReports.reserve(size_t(count));
    for (int z = 1; z <= count; ++z) {
        while (!isWorkingDay(day)) day = day.addDays(1);
        const int documents = random.between(5, 400);

        if (z == 1 || random.chance(options.headerChangeRate)) {
            HeaderChangeRecord header;
            header.zNo = z;
            header.count = ++headerChanges % 100;
            header.lines = headerLines(random);
            m.headerChanges.push_back(header);
        }
        const GeneratorOptions::Events& events = options.events;
        if (has(events.headerChanges, z)) {
            HeaderChangeRecord header;
            header.zNo = z;
            header.count = ++headerChanges % 100;
            header.lines = eventHeaderLines(options.seed, z, m.headerChanges);
            m.headerChanges.push_back(header);
        }
        if (random.chance(options.faultRate)) {
            FaultRecord fault;
            fault.zNo = z;
            const bool intervention = random.chance(0.3);
            faults = (faults + 1) % 10000;
            if (intervention) interventions = (interventions + 1) % 10000;
            fault.faults = faults;
            fault.interventions = interventions;
            fault.thirdCount = random.chance(0.1) ? random.between(1, 3) : 0;
            const QDateTime when = makeStamp(day.year(), day.month(), day.day(),
                                             random.between(8, 17), random.between(0, 59));
            fault.info = when.toString(u"yyMMddHHmm").toLatin1() + "000000";
            m.faults.push_back(fault);
        }
        if (has(events.interventions, z) || has(events.faults, z)) {
            FaultRecord fault;
            fault.zNo = z;
            faults = (faults + 1) % 10000;
            if (has(events.interventions, z)) interventions = (interventions + 1) % 10000;
            fault.faults = faults;
            fault.interventions = interventions;
            fault.info = makeStamp(day.year(), day.month(), day.day(), 12, 0)
                             .toString(u"yyMMddHHmm")
                             .toLatin1() +
                         "000000";
            m.faults.push_back(fault);
        }
        if (random.chance(options.disconnectionRate)) disconnections = (disconnections + 1) % 10000;
        if (has(events.disconnections, z)) disconnections = (disconnections + 1) % 10000;
        if (random.chance(0.002)) counter3 = (counter3 + 1) % 10000;

        ZReportRecord r;
        r.zNo = z;
        QDateTime local = makeStamp(day.year(), day.month(), day.day(), random.between(19, 23),
                                    random.between(0, 59));
        if (options.summerTimeFlags && isSummerTime(day)) {
            r.hourFlag = 2;
            local = local.addSecs(-3600);
        }
        r.stamp = local;
        r.signature = hexSignature(random);
        if (m.model == PrinterModel::FP700) {
            r.signature2 = hexSignature(random);
            r.counter5 = documents;
        }
        gpn = (gpn + documents) % 100'000'000;
        totalSignatures += documents;
        r.gpn = gpn;
        r.counter1 = documents;
        r.disconnections = disconnections;
        r.counter3 = counter3;
        m.zReports.push_back(r);
        day = day.addDays(1);
    }

    // The morning after the last Z report, so that no Z report is due yet.
    m.clock = makeStamp(day.year(), day.month(), day.day(), 9, 30);
    m.clockHourFlag = options.summerTimeFlags && isSummerTime(day) ? 2 : 0;
    if (m.clockHourFlag == 2) m.clock = m.clock.addSecs(-3600);
    for (const int z : options.events.datesAfterClock)
        if (z >= 1 && z <= count) {
            ZReportRecord& late = m.zReports[std::size_t(z - 1)];
            late.stamp = m.clock.addDays(30);
            late.hourFlag = 0;
        }
    m.totalSignatures = totalSignatures % 100'000'000;
    m.signSlot = random.between(1, 9);
    m.zSlot = random.between(1, 9);
    m.headerSlot = random.between(1, 9);
    return m;
}

}  // namespace korvalen::emu
