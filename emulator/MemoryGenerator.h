#pragma once

#include <QByteArray>
#include <QDate>
#include <cstdint>
#include <vector>

#include "emulator/FiscalMemory.h"

namespace korvalen::emu {

// Makes large, realistic fiscal memories: one Z report per working day with an evening time,
// rising GPN and counters, 40-character signatures, occasional header changes and faults.
// The same options always give the same memory, and a memory of more Z reports with the same
// seed and rates begins with every record of the smaller one exactly (a later visit to the same
// printer): each Z report's draws come after all of the reports before it.
struct GeneratorOptions {
    PrinterModel model = PrinterModel::FP500;
    int zReports = 2000;  // at most 9999
    std::uint64_t seed = 1;
    QDate firstDay{2012, 1, 2};
    QByteArray serialNumber;         // empty: made from Seed
    double headerChangeRate = 0.01;  // chance of a header change per Z report
    double faultRate = 0.02;         // chance of a fault record per Z report
    double disconnectionRate = 0.01;
    // Z reports made in summer time carry the one-hour flag 2, with the time an hour earlier.
    bool summerTimeFlags = true;

    // Events made at chosen Z reports besides the drawn ones, each in the record an auditor
    // looks for. They take no draws, so every other record stays as the seed makes it.
    struct Events {
        std::vector<int> headerChanges{};   // a new header with a new ΑΦΜ
        std::vector<int> interventions{};   // a fault record counting an intervention (and a fault)
        std::vector<int> faults{};          // a fault record counting a fault
        std::vector<int> disconnections{};  // the Z record's disconnections count up by one
        // The Z report dated 30 days after the printer's clock (a read then finds it in the
        // future), the rest of the memory as it was.
        std::vector<int> datesAfterClock{};
        bool operator==(const Events&) const = default;
    };
    Events events;
};

FiscalMemory generateFiscalMemory(const GeneratorOptions& options);

// True for Monday to Friday outside the fixed Greek public holidays.
bool isWorkingDay(const QDate& day);
// True from the last Sunday of March up to the day before the last Sunday of October.
bool isSummerTime(const QDate& day);

}  // namespace korvalen::emu
