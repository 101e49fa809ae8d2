#include "casio/CasioDriver.h"
#include "casio/RecordLayout.h"
#include "common/Wait.h"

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

// The fields of an answer to "T", "U" or "X".
struct SignatureFields {
    QByteArray signature;
    std::int32_t daySignatures = 0;
    std::int32_t totalSignatures = 0;
    DateTime signDateTime = 0;
};

SignatureFields decodeSignature(CasioDriver& device, const QByteArray& answer) {
    const SignatureLayout& s = SignatureAnswer;
    SignatureFields fields;
    fields.totalSignatures = device.toIntOrZero(fieldText(answer, s.totalSignatures));
    fields.daySignatures = device.toIntOrZero(fieldText(answer, s.daySignatures));
    fields.signDateTime = device.decodeStamp(
        fieldText(answer, s.day), fieldText(answer, s.month), fieldText(answer, s.year),
        fieldText(answer, s.hoursMinutes), fieldText(answer, s.oneHourFlag));
    fields.signature = fieldText(answer, s.signature);
    return fields;
}

}  // namespace

bool CasioDriver::setHeaderLines(const QByteArray& lines) {
    QByteArray data;
    QByteArray rest = lines;
    for (int i = 1; i <= HeaderTextLines; ++i) {
        const qsizetype end = rest.indexOf(LineEnd);
        if (end < 0) break;  // a last line without its CR LF is not taken
        if (i % 2 == 0) data += rest.left(end).leftJustified(HeaderLineWidth, ' ', true);
        rest.remove(0, end + LineEnd.size());
    }
    const bool sent = executeCommand("M" + slotDigits(casio_.headerSlot), data);
    if (sent && casio_.deviceError == 0) casio_.headerSlot = nextSlot(casio_.headerSlot);
    return sent;
}

bool CasioDriver::getHeaderLines(QByteArray& lines) {
    lines += LineEnd.repeated(HeaderTextLines);
    if (casio_.headerSlot == 0) return false;
    if (!executeCommand(QByteArray("L"), {})) return false;

    const QByteArray answer = casio_.responseData;
    const HeaderBlockLayout& h = HeaderBlock;
    const qsizetype blockStart = qsizetype(casio_.headerSlot - 1) * h.length;
    // An answer that does not reach the slot's block has no header to give: blank lines here
    // would be taken for the printer's header.
    const qsizetype linesEnd = blockStart + h.firstLine.pos - 1 + h.lineCount * h.firstLine.len;
    if (answer.size() < linesEnd) return false;

    QByteArray text;
    for (int i = 1; i <= HeaderTextLines; ++i) {
        if (i % 2 == 0) {
            const FieldSpan line{h.firstLine.pos + (i / 2 - 1) * h.firstLine.len, h.firstLine.len};
            text += fieldText(answer, line, blockStart);
        }
        text += LineEnd;
    }
    lines = text;
    return true;
}

bool CasioDriver::setOption(int, const QByteArray&) {
    return false;
}

bool CasioDriver::signDocument(const QByteArray& document, std::int32_t kind,
                                    QByteArray& signature, std::int32_t& daySignatures,
                                    std::int32_t& totalSignatures, DateTime& signDateTime,
                                    QByteArray& serialNumber, std::int32_t& nextZ) {
    if (document.isEmpty()) return false;
    if (state_.statusFlags[StatusFlag::SignBlockOpen]) {
        if (!abortSignBlock()) return false;
        if (state_.statusFlags[StatusFlag::SignBlockOpen]) {
            messages().showTransientMessage(
                QStringLiteral("Σφάλμα φορ.μηχανισμού: cannot abort open sign block"),
                MessageKind::Error);
            return false;
        }
    }
    // Only kinds 0 and 1 have a closing command; any other would leave the document half
    // signed on the printer, so nothing is sent for it.
    QByteArray closing;
    if (kind == 0)
        closing = "T";
    else if (kind == 1)
        closing = "U";
    else
        return false;

    if (kind == 0 && state_.daySignatures > casio_.signCountAtZ)
        casio_.signSlot = previousSlot(casio_.signSlot);
    const QByteArray slot = slotDigits(casio_.signSlot);
    if (!executeCommand("H" + slot, document)) return false;
    if (!executeCommand(closing + slot + "11", {})) return false;
    casio_.signSlot = nextSlot(casio_.signSlot);

    if (state_.connectionState != ConnectionState::Ready) return false;
    const QByteArray answer = casio_.responseData;
    if (answer.size() < SignatureAnswer.minLength) return false;

    const SignatureFields fields = decodeSignature(*this, answer);
    const std::int32_t nextZNow = state_.nextZ;
    totalSignatures = fields.totalSignatures;
    daySignatures = fields.daySignatures;
    signDateTime = fields.signDateTime;
    signature = fields.signature;
    serialNumber = state_.serialNumber;
    nextZ = nextZNow;

    if (fields.signDateTime > 0) state_.lastZDate = fields.signDateTime;
    if (fields.totalSignatures > 0) state_.totalSignatures = fields.totalSignatures;
    if (fields.daySignatures > 0) {
        state_.daySignatures = fields.daySignatures;
        casio_.signCountAtZ = fields.daySignatures;
    }
    if (nextZNow > 0) {
        state_.nextZ = nextZNow;
        state_.lastZ = nextZNow - 1;
    }
    return true;
}

bool CasioDriver::abortSignBlock() {
    return false;
}

bool CasioDriver::readSignatureRecord(std::int32_t number, QByteArray& signature,
                                           std::int32_t& daySignatures,
                                           std::int32_t& totalSignatures, DateTime& signDateTime,
                                           QByteArray& serialNumber, std::int32_t& nextZ) {
    if (!executeCommand("X" + zeroFilled(number, 4), {})) return false;
    const QByteArray answer = casio_.responseData;
    signature = fieldText(answer, SignatureAnswer.signature);
    if (signature.size() != SignatureAnswer.signature.len || signature.at(0) == '\0') return false;

    const SignatureFields fields = decodeSignature(*this, answer);
    totalSignatures = fields.totalSignatures;
    daySignatures = fields.daySignatures;
    signDateTime = fields.signDateTime;
    serialNumber = state_.serialNumber;
    nextZ = state_.nextZ;
    return true;
}

bool CasioDriver::sendCommandY() {
    return executeCommand(QByteArray("Y"), {});
}

bool CasioDriver::issueZReport(QByteArray& signature, QByteArray& signature2,
                                    std::int32_t& zNo, DateTime& zDateTime, bool& due,
                                    std::int32_t mode) {
    if (!readStatus()) return false;
    due =
        mode >= 4 ? false : (state_.lastZDate - casio_.lastZRecordDate >= 2.0 && state_.lastZ != 0);
    if (mode < 4 && due) return true;

    // Once the printer reports the new Z number the report exists: later attempts only read
    // its record back, for a second "Z" would close a second fiscal day.
    bool issued = false;
    bool ok = false;
    int attempts = 0;
    do {
        if (!issued) {
            const std::int32_t old = state_.lastZ;
            ok = executeCommand("Z" + slotDigits(casio_.zSlot), {});
            if (ok) ok = readStatus();  // takes the Z slot again from the printer's status
            if (state_.lastZ == old) ok = false;
            issued = ok;
        } else {
            ok = true;
        }
        if (ok) {
            std::int32_t counter5 = 0, gpn = 0;
            QByteArray serialNumber;
            ok = readZRecord(0, signature, signature2, counter5, gpn, zDateTime, serialNumber, zNo);
        }
        processPendingEvents();
        ++attempts;
    } while (!ok && attempts < MaxRetries);

    if (!ok) {
        messages().showTransientMessage(
            QStringLiteral("Αποσύνδεση φορολογικού μηχανισμού. Η διαδικασία διακόπτεται"),
            MessageKind::Warning);
        return false;
    }
    casio_.zSlot = nextSlot(casio_.zSlot);
    casio_.fiscalFlag = false;
    state_.statusFlags[StatusFlag::CmosReset] = false;
    state_.daySignatures = 0;
    casio_.signCountAtZ = 0;
    if (zNo > 0) {
        state_.nextZ = zNo + 1;
        state_.lastZ = zNo;
    }
    return true;
}

bool CasioDriver::printReportByDate(DateTime fromDate, DateTime toDate) {
    return executeCommand(QByteArray("B"), "0002" + reportDate(fromDate) + reportDate(toDate));
}

bool CasioDriver::reservedOperation() {
    return false;
}

bool CasioDriver::printReportByZ(std::int32_t fromZ, std::int32_t toZ) {
    return executeCommand(QByteArray("B"), "0001" + zeroFilled(fromZ, 4) + zeroFilled(toZ, 4));
}

}  // namespace korvalen
