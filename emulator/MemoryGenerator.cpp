#include "emulator/MemoryGenerator.h"

#include <QString>
#include <algorithm>

#include "emulator/SeededRandom.h"

namespace {

QByteArray HexSignature(SeededRandom& random) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    QByteArray signature(40, '0');
    for (char& c : signature) c = Hex[random.Below(16)];
    return signature;
}

QDate LastSunday(int year, int month) {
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
QString Pick(SeededRandom& random, const char16_t* const (&list)[N]) {
    return QString::fromUtf16(list[random.Below(N)]);
}

std::array<QByteArray, 6> HeaderLines(SeededRandom& random) {
    const QString taxNumber = QString::number(random.Between(10'000'000, 99'999'999)) +
                              QString::number(random.Between(0, 9));
    return {ToCp1253(Pick(random, Businesses)),
            ToCp1253(Pick(random, Streets)),
            ToCp1253(Pick(random, Towns)),
            ToCp1253(QStringLiteral("ΑΦΜ ") + taxNumber),
            ToCp1253(QStringLiteral("ΔΟΥ ") + Pick(random, Towns)),
            ToCp1253(QStringLiteral("ΤΗΛ 210") +
                     QString::number(random.Between(1'000'000, 9'999'999)))};
}

}  // namespace

bool IsWorkingDay(const QDate& day) {
    if (day.dayOfWeek() > 5) return false;
    static constexpr int Holidays[][2] = {{1, 1},  {1, 6},   {3, 25},  {5, 1},
                                          {8, 15}, {10, 28}, {12, 25}, {12, 26}};
    for (const auto& holiday : Holidays)
        if (day.month() == holiday[0] && day.day() == holiday[1]) return false;
    return true;
}

bool IsSummerTime(const QDate& day) {
    return day >= LastSunday(day.year(), 3) && day < LastSunday(day.year(), 10);
}

FiscalMemory GenerateFiscalMemory(const GeneratorOptions& options) {
    SeededRandom random(options.Seed);
    FiscalMemory m;
    m.Model = options.Model;
    m.SerialNumber = options.SerialNumber.isEmpty()
                         ? "CAS" + QByteArray::number(random.Between(10'000'000, 99'999'999))
                         : options.SerialNumber;

    int gpn = random.Between(1, 500);
    int disconnections = 0;
    int counter3 = 0;
    int faults = 0;
    int interventions = 0;
    int headerChanges = 0;
    int totalSignatures = 0;
    QDate day = options.FirstDay;
    const int count = std::clamp(options.ZReports, 0, 9999);
    m.ZReports.reserve(size_t(count));
    for (int z = 1; z <= count; ++z) {
        while (!IsWorkingDay(day)) day = day.addDays(1);
        const int documents = random.Between(5, 400);

        if (z == 1 || random.Chance(options.HeaderChangeRate)) {
            HeaderChangeRecord header;
            header.ZNo = z;
            header.Count = ++headerChanges % 100;
            header.Lines = HeaderLines(random);
            m.HeaderChanges.push_back(header);
        }
        if (random.Chance(options.FaultRate)) {
            FaultRecord fault;
            fault.ZNo = z;
            const bool intervention = random.Chance(0.3);
            faults = (faults + 1) % 10000;
            if (intervention) interventions = (interventions + 1) % 10000;
            fault.FaultCount = faults;
            fault.InterventionCount = interventions;
            fault.ThirdCount = random.Chance(0.1) ? random.Between(1, 3) : 0;
            const QDateTime when = MakeStamp(day.year(), day.month(), day.day(),
                                             random.Between(8, 17), random.Between(0, 59));
            fault.Info = when.toString(u"yyMMddHHmm").toLatin1() + "000000";
            m.Faults.push_back(fault);
        }
        if (random.Chance(options.DisconnectionRate)) disconnections = (disconnections + 1) % 10000;
        if (random.Chance(0.002)) counter3 = (counter3 + 1) % 10000;

        ZReportRecord r;
        r.ZNo = z;
        QDateTime local = MakeStamp(day.year(), day.month(), day.day(), random.Between(19, 23),
                                    random.Between(0, 59));
        if (options.SummerTimeFlags && IsSummerTime(day)) {
            r.HourFlag = 2;
            local = local.addSecs(-3600);
        }
        r.Stamp = local;
        r.Signature = HexSignature(random);
        if (m.Model == PrinterModel::FP700) {
            r.Signature2 = HexSignature(random);
            r.Counter5 = documents;
        }
        gpn = (gpn + documents) % 100'000'000;
        totalSignatures += documents;
        r.GPN = gpn;
        r.Counter1 = documents;
        r.Disconnections = disconnections;
        r.Counter3 = counter3;
        m.ZReports.push_back(r);
        day = day.addDays(1);
    }

    // The morning after the last Z report, so that no Z report is due yet.
    m.Clock = MakeStamp(day.year(), day.month(), day.day(), 9, 30);
    m.ClockHourFlag = options.SummerTimeFlags && IsSummerTime(day) ? 2 : 0;
    if (m.ClockHourFlag == 2) m.Clock = m.Clock.addSecs(-3600);
    m.TotalSignatures = totalSignatures % 100'000'000;
    m.SignSlot = random.Between(1, 9);
    m.ZSlot = random.Between(1, 9);
    m.HeaderSlot = random.Between(1, 9);
    return m;
}
