#pragma once

#include <QByteArray>
#include <QDate>
#include <cstdint>

#include "emulator/FiscalMemory.h"

// Makes large, realistic fiscal memories: one Z report per working day with an evening time,
// rising GPN and counters, 40-character signatures, occasional header changes and faults.
// The same options always give the same memory.
struct GeneratorOptions {
    PrinterModel Model = PrinterModel::FP500;
    int ZReports = 2000;  // at most 9999
    std::uint64_t Seed = 1;
    QDate FirstDay{2012, 1, 2};
    QByteArray SerialNumber;         // empty: made from Seed
    double HeaderChangeRate = 0.01;  // chance of a header change per Z report
    double FaultRate = 0.02;         // chance of a fault record per Z report
    double DisconnectionRate = 0.01;
    // Z reports made in summer time carry the one-hour flag 2, with the time an hour earlier.
    bool SummerTimeFlags = true;
};

FiscalMemory GenerateFiscalMemory(const GeneratorOptions& options);

// True for Monday to Friday outside the fixed Greek public holidays.
bool IsWorkingDay(const QDate& day);
// True from the last Sunday of March up to the day before the last Sunday of October.
bool IsSummerTime(const QDate& day);
