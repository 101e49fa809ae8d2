#include "casio/RecordLayout.h"
#include "casio/TCasioFP500DM.h"
#include "common/Wait.h"

namespace {

const QByteArray LineEnd("\r\n");
constexpr int HeaderTextLines = 12;  // header lines on the even lines, an empty line before each
constexpr int HeaderLineWidth = 24;

// Slots run 1 to 9 in a ring.
std::uint8_t NextSlot(std::uint8_t slot) {
    return slot >= 9 ? 1 : slot + 1;
}
std::uint8_t PreviousSlot(std::uint8_t slot) {
    return slot <= 1 ? 9 : slot - 1;
}

QByteArray SlotDigits(std::uint8_t slot) {
    return QByteArray::number(slot);
}

// A date as "%6.6s" writes its YYMMDD text.
QByteArray ReportDate(TDateTime date) {
    return FormatDateTime(QStringLiteral("YYMMDD"), date).toLatin1().left(6).rightJustified(6, ' ');
}

// The fields of an answer to "T", "U" or "X".
struct SignatureFields {
    QByteArray Signature;
    std::int32_t DaySignatures = 0;
    std::int32_t TotalSignatures = 0;
    TDateTime SignDateTime = 0;
};

SignatureFields DecodeSignature(TCasioFP500DM& device, const QByteArray& answer) {
    const SignatureLayout& s = SignatureAnswer;
    SignatureFields fields;
    fields.TotalSignatures = device.StrToIntSafe(FieldText(answer, s.TotalSignatures));
    fields.DaySignatures = device.StrToIntSafe(FieldText(answer, s.DaySignatures));
    fields.SignDateTime = device.DecodeStamp(
        FieldText(answer, s.Day), FieldText(answer, s.Month), FieldText(answer, s.Year),
        FieldText(answer, s.HoursMinutes), FieldText(answer, s.OneHourFlag));
    fields.Signature = FieldText(answer, s.Signature);
    return fields;
}

}  // namespace

bool TCasioFP500DM::SetHeaderLines(const QByteArray& Lines) {
    QByteArray data;
    QByteArray rest = Lines;
    for (int i = 1; i <= HeaderTextLines; ++i) {
        const qsizetype end = rest.indexOf(LineEnd);
        if (end < 0) break;  // a last line without its CR LF is not taken
        if (i % 2 == 0) data += rest.left(end).leftJustified(HeaderLineWidth, ' ', true);
        rest.remove(0, end + LineEnd.size());
    }
    const bool sent = ExecuteCommand("M" + SlotDigits(FHeaderSlot), data);
    if (sent && FDeviceError == 0) FHeaderSlot = NextSlot(FHeaderSlot);
    return sent;
}

bool TCasioFP500DM::GetHeaderLines(QByteArray& Lines) {
    Lines += LineEnd.repeated(HeaderTextLines);
    if (FHeaderSlot == 0) return false;
    if (!ExecuteCommand(QByteArray("L"), {})) return false;

    const QByteArray answer = FResponseData;
    const HeaderBlockLayout& h = HeaderBlock;
    const qsizetype blockStart = qsizetype(FHeaderSlot - 1) * h.Length;
    // An answer that does not reach the slot's block has no header to give: blank lines here
    // would be taken for the printer's header.
    const qsizetype linesEnd = blockStart + h.FirstLine.Pos - 1 + h.LineCount * h.FirstLine.Len;
    if (answer.size() < linesEnd) return false;

    QByteArray lines;
    for (int i = 1; i <= HeaderTextLines; ++i) {
        if (i % 2 == 0) {
            const FieldSpan line{h.FirstLine.Pos + (i / 2 - 1) * h.FirstLine.Len, h.FirstLine.Len};
            lines += FieldText(answer, line, blockStart);
        }
        lines += LineEnd;
    }
    Lines = lines;
    return true;
}

bool TCasioFP500DM::SetOption(int, const QByteArray&) {
    return false;
}

bool TCasioFP500DM::SignDocument(const QByteArray& Document, std::int32_t Kind,
                                 QByteArray& Signature, std::int32_t& DaySignatures,
                                 std::int32_t& TotalSignatures, TDateTime& SignDateTime,
                                 QByteArray& SerialNumber, std::int32_t& NextZ) {
    if (Document.isEmpty()) return false;
    if (FStatusFlags[sfSignBlockOpen]) {
        if (!AbortSignBlock()) return false;
        if (FStatusFlags[sfSignBlockOpen]) {
            Messages().ShowTransientMessage(
                QStringLiteral("Σφάλμα φορ.μηχανισμού: cannot abort open sign block"),
                MessageKind::Error);
            return false;
        }
    }
    // Only kinds 0 and 1 have a closing command; any other would leave the document half
    // signed on the printer, so nothing is sent for it.
    QByteArray closing;
    if (Kind == 0)
        closing = "T";
    else if (Kind == 1)
        closing = "U";
    else
        return false;

    if (Kind == 0 && FDaySignatures > FSignCountAtZ) FSignSlot = PreviousSlot(FSignSlot);
    const QByteArray slot = SlotDigits(FSignSlot);
    if (!ExecuteCommand("H" + slot, Document)) return false;
    if (!ExecuteCommand(closing + slot + "11", {})) return false;
    FSignSlot = NextSlot(FSignSlot);

    if (FConnectionState != csReady) return false;
    const QByteArray answer = FResponseData;
    if (answer.size() < SignatureAnswer.MinLength) return false;

    const SignatureFields fields = DecodeSignature(*this, answer);
    const std::int32_t nextZ = FNextZ;
    TotalSignatures = fields.TotalSignatures;
    DaySignatures = fields.DaySignatures;
    SignDateTime = fields.SignDateTime;
    Signature = fields.Signature;
    SerialNumber = FSerialNumber;
    NextZ = nextZ;

    if (fields.SignDateTime > 0) FLastZDate = fields.SignDateTime;
    if (fields.TotalSignatures > 0) FTotalSignatures = fields.TotalSignatures;
    if (fields.DaySignatures > 0) {
        FDaySignatures = fields.DaySignatures;
        FSignCountAtZ = fields.DaySignatures;
    }
    if (nextZ > 0) {
        FNextZ = nextZ;
        FLastZ = nextZ - 1;
    }
    return true;
}

bool TCasioFP500DM::AbortSignBlock() {
    return false;
}

bool TCasioFP500DM::ReadSignatureRecord(std::int32_t Number, QByteArray& Signature,
                                        std::int32_t& DaySignatures, std::int32_t& TotalSignatures,
                                        TDateTime& SignDateTime, QByteArray& SerialNumber,
                                        std::int32_t& NextZ) {
    if (!ExecuteCommand("X" + ZeroFilled(Number, 4), {})) return false;
    const QByteArray answer = FResponseData;
    Signature = FieldText(answer, SignatureAnswer.Signature);
    if (Signature.size() != SignatureAnswer.Signature.Len || Signature.at(0) == '\0') return false;

    const SignatureFields fields = DecodeSignature(*this, answer);
    TotalSignatures = fields.TotalSignatures;
    DaySignatures = fields.DaySignatures;
    SignDateTime = fields.SignDateTime;
    SerialNumber = FSerialNumber;
    NextZ = FNextZ;
    return true;
}

bool TCasioFP500DM::SendCommandY() {
    return ExecuteCommand(QByteArray("Y"), {});
}

bool TCasioFP500DM::IssueZReport(QByteArray& Signature, QByteArray& Signature2, std::int32_t& ZNo,
                                 TDateTime& ZDateTime, bool& Due, std::int32_t Mode) {
    if (!ReadStatus()) return false;
    Due = Mode >= 4 ? false : (FLastZDate - FLastZRecordDate >= 2.0 && FLastZ != 0);
    if (Mode < 4 && Due) return true;

    // Once the printer reports the new Z number the report exists: later attempts only read
    // its record back, for a second "Z" would close a second fiscal day.
    bool issued = false;
    bool ok = false;
    int attempts = 0;
    do {
        if (!issued) {
            const std::int32_t old = FLastZ;
            ok = ExecuteCommand("Z" + SlotDigits(FZSlot), {});
            if (ok) ok = ReadStatus();  // seeds FZSlot again from the printer
            if (FLastZ == old) ok = false;
            issued = ok;
        } else {
            ok = true;
        }
        if (ok) {
            std::int32_t counter5 = 0, gpn = 0;
            QByteArray serialNumber;
            ok = ReadZRecord(0, Signature, Signature2, counter5, gpn, ZDateTime, serialNumber, ZNo);
        }
        ProcessPendingEvents();
        ++attempts;
    } while (!ok && attempts < MaxRetries);

    if (!ok) {
        Messages().ShowTransientMessage(
            QStringLiteral("Αποσύνδεση φορολογικού μηχανισμού. Η διαδικασία διακόπτεται"),
            MessageKind::Warning);
        return false;
    }
    FZSlot = NextSlot(FZSlot);
    FFiscalFlag = false;
    FStatusFlags[sfCmosReset] = false;
    FDaySignatures = 0;
    FSignCountAtZ = 0;
    if (ZNo > 0) {
        FNextZ = ZNo + 1;
        FLastZ = ZNo;
    }
    return true;
}

bool TCasioFP500DM::PrintReportByDate(TDateTime FromDate, TDateTime ToDate) {
    return ExecuteCommand(QByteArray("B"), "0002" + ReportDate(FromDate) + ReportDate(ToDate));
}

bool TCasioFP500DM::ReservedOperation() {
    return false;
}

bool TCasioFP500DM::PrintReportByZ(std::int32_t FromZ, std::int32_t ToZ) {
    return ExecuteCommand(QByteArray("B"), "0001" + ZeroFilled(FromZ, 4) + ZeroFilled(ToZ, 4));
}
