#include "casio/CasioDriver.h"
#include "casio/RecordLayout.h"
#include "clock/Wait.h"

namespace korvalen {

namespace {

const QByteArray LineEnd("\r\n");
constexpr int HeaderTextLines = 12;  // header lines on the even lines, an empty line before each
constexpr int HeaderLineWidth = 24;

// Slots run 1 to 9 in a ring.
std::uint8_t nextSlot(std::uint8_t slot) {
    return slot >= 9 ? 1 : slot + 1;
}
std::uint8_t previousSlot(std::uint8_t slot) {
    return slot <= 1 ? 9 : slot - 1;
}

QByteArray slotDigits(std::uint8_t slot) {
    return QByteArray::number(slot);
}

// A date as "%6.6s" writes its YYMMDD text.
QByteArray reportDate(DateTime date) {
    return formatDateTime(QStringLiteral("YYMMDD"), date).toLatin1().left(6).rightJustified(6, ' ');
}

// The fields of an answer to "T", "U" or "X"; the serial number and next Z are the caller's.
DocumentSignature decodeSignature(CasioDriver& device, const QByteArray& answer) {
    const SignatureLayout& s = SignatureAnswer;
    DocumentSignature fields;
    fields.totalSignatures = device.toIntOrZero(fieldText(answer, s.totalSignatures));
    fields.daySignatures = device.toIntOrZero(fieldText(answer, s.daySignatures));
    fields.signedAt = device.decodeStamp(
        fieldText(answer, s.day), fieldText(answer, s.month), fieldText(answer, s.year),
        fieldText(answer, s.hoursMinutes), fieldText(answer, s.oneHourFlag));
    fields.signature = fieldText(answer, s.signature);
    return fields;
}

}  // namespace

DeviceResult<Done> CasioDriver::writeHeaderLines(const QByteArray& lines) {
    QByteArray data;
    QByteArray rest = lines;
    for (int i = 1; i <= HeaderTextLines; ++i) {
        const qsizetype end = rest.indexOf(LineEnd);
        if (end < 0) break;  // a last line without its CR LF is not taken
        if (i % 2 == 0) data += rest.left(end).leftJustified(HeaderLineWidth, ' ', true);
        rest.remove(0, end + LineEnd.size());
    }
    if (!executeCommand("M" + slotDigits(casio_.headerSlot), data)) return lastFailure();
    // The printer's refusal leaves the slot where it was.
    if (casio_.deviceError == 0) casio_.headerSlot = nextSlot(casio_.headerSlot);
    return Done{};
}

DeviceResult<QByteArray> CasioDriver::readHeaderLines() {
    if (casio_.headerSlot == 0) return lastFailure();
    if (!executeCommand(QByteArray("L"), {})) return lastFailure();

    const QByteArray answer = casio_.responseData;
    const HeaderBlockLayout& h = HeaderBlock;
    const qsizetype blockStart = qsizetype(casio_.headerSlot - 1) * h.length;
    // An answer that does not reach the slot's block has no header to give: blank lines here
    // would be taken for the printer's header.
    const qsizetype linesEnd = blockStart + h.firstLine.pos - 1 + h.lineCount * h.firstLine.len;
    if (answer.size() < linesEnd) return lastFailure();

    QByteArray text;
    for (int i = 1; i <= HeaderTextLines; ++i) {
        if (i % 2 == 0) {
            const FieldSpan line{h.firstLine.pos + (i / 2 - 1) * h.firstLine.len, h.firstLine.len};
            text += fieldText(answer, line, blockStart);
        }
        text += LineEnd;
    }
    return text;
}

DeviceResult<DocumentSignature> CasioDriver::signDocument(const QByteArray& document,
                                                          SignClosing closing) {
    // A sign block the printer reports open is never closed from here: the document would be
    // signed into it.
    if (document.isEmpty() || state_.statusFlags[StatusFlag::SignBlockOpen]) return lastFailure();

    if (closing == SignClosing::T && state_.daySignatures > casio_.signCountAtZ)
        casio_.signSlot = previousSlot(casio_.signSlot);
    const QByteArray slot = slotDigits(casio_.signSlot);
    if (!executeCommand("H" + slot, document)) return lastFailure();
    const QByteArray command = closing == SignClosing::T ? "T" : "U";
    if (!executeCommand(command + slot + "11", {})) return lastFailure();
    casio_.signSlot = nextSlot(casio_.signSlot);

    if (state_.connectionState != ConnectionState::Ready) return lastFailure();
    const QByteArray answer = casio_.responseData;
    if (answer.size() < SignatureAnswer.minLength) return lastFailure();

    DocumentSignature signature = decodeSignature(*this, answer);
    signature.serialNumber = state_.serialNumber;
    signature.nextZ = state_.nextZ;

    if (signature.signedAt > 0) state_.lastZDate = signature.signedAt;
    if (signature.totalSignatures > 0) state_.totalSignatures = signature.totalSignatures;
    if (signature.daySignatures > 0) {
        state_.daySignatures = signature.daySignatures;
        casio_.signCountAtZ = signature.daySignatures;
    }
    if (signature.nextZ > 0) state_.lastZ = signature.nextZ - 1;
    return signature;
}

DeviceResult<DocumentSignature> CasioDriver::readSignature(std::int32_t number) {
    if (!executeCommand("X" + zeroFilled(number, 4), {})) return lastFailure();
    const QByteArray answer = casio_.responseData;
    const QByteArray signatureBytes = fieldText(answer, SignatureAnswer.signature);
    // The frame's checksum ends the answer: a signature it would complete was cut short.
    if (answer.size() <= SignatureAnswer.signature.len ||
        signatureBytes.size() != SignatureAnswer.signature.len || signatureBytes.at(0) == '\0')
        return lastFailure();

    DocumentSignature signature = decodeSignature(*this, answer);
    signature.serialNumber = state_.serialNumber;
    signature.nextZ = state_.nextZ;
    return signature;
}

DeviceResult<ZReportIssue> CasioDriver::issueZReport(ZReportGap gap) {
    if (!readStatus()) return lastFailure();
    ZReportIssue issue;
    issue.due = gap == ZReportGap::Refuse && state_.lastZDate - casio_.lastZRecordDate >= 2.0 &&
                state_.lastZ != 0;
    if (issue.due) return issue;

    // Once the printer reports the new Z number the report exists: later attempts only read
    // its record back, for a second "Z" would close a second fiscal day.
    bool issued = false;
    bool ok = false;
    int attempts = 0;
    do {
        if (!issued) {
            const std::int32_t old = state_.lastZ;
            ok = executeCommand("Z" + slotDigits(casio_.zSlot), {});
            if (ok)
                ok = readStatus().hasValue();  // takes the Z slot again from the printer's status
            if (state_.lastZ == old) ok = false;
            issued = ok;
        } else {
            ok = true;
        }
        if (ok) {
            DeviceResult<ZReportFields> report = readZReport(0);
            ok = report.hasValue();
            if (ok) issue.report = report.value();
        }
        processPendingEvents();
        ++attempts;
    } while (!ok && attempts < MaxRetries);

    if (!ok) {
        messages().showTransientMessage(
            QStringLiteral("Αποσύνδεση φορολογικού μηχανισμού. Η διαδικασία διακόπτεται"),
            MessageKind::Warning);
        return lastFailure();
    }
    casio_.zSlot = nextSlot(casio_.zSlot);
    casio_.fiscalFlag = false;
    state_.statusFlags[StatusFlag::CmosReset] = false;
    state_.daySignatures = 0;
    casio_.signCountAtZ = 0;
    if (issue.report.zNo > 0) {
        state_.nextZ = issue.report.zNo + 1;
        state_.lastZ = issue.report.zNo;
    }
    return issue;
}

DeviceResult<Done> CasioDriver::printReportByDate(DateTime fromDate, DateTime toDate) {
    if (!executeCommand(QByteArray("B"), "0002" + reportDate(fromDate) + reportDate(toDate)))
        return lastFailure();
    return Done{};
}

DeviceResult<Done> CasioDriver::printReportByZ(std::int32_t fromZ, std::int32_t toZ) {
    if (!executeCommand(QByteArray("B"), "0001" + zeroFilled(fromZ, 4) + zeroFilled(toZ, 4)))
        return lastFailure();
    return Done{};
}

}  // namespace korvalen
