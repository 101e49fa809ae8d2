#include "casio/TCasioFP500DM.h"

// Placeholder bodies until the header, signing, Z-report and report commands are written.
bool TCasioFP500DM::SetHeaderLines(const QByteArray&) { return false; }
bool TCasioFP500DM::GetHeaderLines(QByteArray&) { return false; }
bool TCasioFP500DM::SetOption(int, const QByteArray&) { return false; }
bool TCasioFP500DM::SignDocument(const QByteArray&, std::int32_t, QByteArray&, std::int32_t&,
                                 std::int32_t&, TDateTime&, QByteArray&, std::int32_t&) {
    return false;
}
bool TCasioFP500DM::AbortSignBlock() { return false; }
bool TCasioFP500DM::ReadSignatureRecord(std::int32_t, QByteArray&, std::int32_t&, std::int32_t&,
                                        TDateTime&, QByteArray&, std::int32_t&) {
    return false;
}
bool TCasioFP500DM::SendCommandY() { return false; }
bool TCasioFP500DM::IssueZReport(QByteArray&, QByteArray&, std::int32_t&, TDateTime&, bool&,
                                 std::int32_t) {
    return false;
}
bool TCasioFP500DM::PrintReportByDate(TDateTime, TDateTime) { return false; }
bool TCasioFP500DM::ReservedOperation() { return false; }
bool TCasioFP500DM::PrintReportByZ(std::int32_t, std::int32_t) { return false; }
