#include "emulator/CasioEmulator.h"

#include <QCryptographicHash>
#include <algorithm>

namespace {

const QByteArray SingleFrameControl("\x00\x01\x00\x01", 4);
const QByteArray CommandControl("\x00\x02\x00\x81", 4);  // block write and block read commands
const QByteArray FirstBlockControl("\x04\x01\x03\x00\x01", 5);
const QByteArray NextBlockControl("\x04\x01\x03\x00\x00", 5);
const QByteArray EndOfDataControl("\x04\x00\x03\x00\x80", 5);
const QByteArray ClosingControl("\x05\x00\x04\x00\x81", 5);
const QByteArray PollControl("\x03\x00\x03\x00\x81", 5);

constexpr int BadDataCode = 103;  // "wrong character in the data transfer"
constexpr int ZReportDueCode = 10;

QByteArray Ok() {
    return QByteArrayLiteral("000");
}

QByteArray ErrorText(int code) {
    return '#' + QByteArray::number(code % 1000).rightJustified(3, '0');
}

bool AllDigits(const QByteArray& text) {
    return !text.isEmpty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Length of the command string at the start of a command text; the rest is its data.
qsizetype CommandLength(const QByteArray& text) {
    if (text.isEmpty()) return 0;
    switch (text[0]) {
        case 'M':
        case 'H':
        case 'Z':  // letter and slot digit
            return text.size() >= 2 && text[1] >= '0' && text[1] <= '9' ? 2 : 1;
        case 'X':
        case 'T':
        case 'U':  // the number or the slot and "11" are part of the command
            return text.size();
        default:
            return 1;
    }
}

int SlotOf(const QByteArray& command) {
    return command.size() >= 2 && command[1] >= '0' && command[1] <= '9' ? command[1] - '0' : 0;
}

QByteArray Sha1Text(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex().toUpper();
}

QDateTime WithHourFlag(const QDateTime& stamp, int flag) {
    return flag == 2 ? stamp.addSecs(3600) : stamp;
}

}  // namespace

CasioEmulator::CasioEmulator(FiscalMemory memory)
    : FMemory(std::move(memory)), FNoise(FFaults.NoiseSeed) {}

void CasioEmulator::SetReadChunkSize(int bytes) {
    FChunkSize = std::clamp(bytes, 1, 900);
}

void CasioEmulator::SetFaults(const EmulatorFaults& faults) {
    const bool noiseChanged = faults.NoiseSeed != FFaults.NoiseSeed;
    FFaults = faults;
    if (noiseChanged) FNoise.Reseed(faults.NoiseSeed);
    FLastFrame.clear();
    FLastAnswered = false;
    if (OnModemLines) OnModemLines();
}

void CasioEmulator::FailCommand(const QByteArray& prefix, int code, int times) {
    FFailures.push_back({prefix, code, times});
}

void CasioEmulator::SetClock(const QDateTime& clock, int hourFlag) {
    FMemory.Clock = clock;
    FMemory.ClockHourFlag = hourFlag;
}

bool CasioEmulator::Cts() const {
    return FPowered && FRts && !FFaults.CtsNeverRises;
}

void CasioEmulator::SetRts(bool on) {
    FRts = on;
    if (Cts() != FLastCts) {
        FLastCts = Cts();
        if (OnModemLines) OnModemLines();
    }
}

void CasioEmulator::SetPowered(bool on) {
    if (on == FPowered) return;
    FPowered = on;
    if (!on) {
        FCutter.Clear();
        FOutput.clear();
        FLastFrame.clear();
        FLastAnswered = false;
        FWriteCommand.clear();
        FReadData.clear();
        FReadOffset = 0;
    } else {
        ++FPendingDisconnections;
    }
    FLastCts = Cts();
    if (OnModemLines) OnModemLines();
}

QByteArray CasioEmulator::TakeOutput() {
    return std::exchange(FOutput, QByteArray());
}

void CasioEmulator::Receive(const QByteArray& bytes) {
    if (!FPowered) return;
    FCutter.Append(bytes);
    QByteArray frame;
    for (;;) {
        const FrameCutter::Result result = FCutter.Next(frame);
        if (result == FrameCutter::Result::NeedMore) break;
        if (result == FrameCutter::Result::BadChecksum) {
            ++FStats.BadFrames;  // the host hears nothing and sends it again
            continue;
        }
        if (OnTrace) OnTrace(true, frame);
        HandleFrame(frame);
    }
}

void CasioEmulator::HandleFrame(const QByteArray& frame) {
    ++FStats.FramesReceived;
    if (FFaults.Silent) {
        ++FStats.Unanswered;
        return;
    }
    if (frame == FLastFrame) {
        // Sent again because our answer did not get through: same answer, no new action.
        ++FStats.Retransmissions;
        if (FLastAnswered)
            Send(FLastAnswer);
        else
            ++FStats.Unanswered;
        return;
    }
    bool answered = true;
    const QByteArray answer = Answer(frame, answered);
    FLastFrame = frame;
    FLastAnswered = answered;
    FLastAnswer = answered ? answer : QByteArray();
    if (answered)
        Send(answer);
    else
        ++FStats.Unanswered;
}

void CasioEmulator::Send(const QByteArray& answer) {
    ++FStats.AnswersSent;
    if (FNoise.Chance(FFaults.LossRate)) {
        ++FStats.AnswersLost;
        return;
    }
    QByteArray bytes = answer;
    if (FNoise.Chance(FFaults.CorruptionRate)) {
        const qsizetype first = FFaults.CorruptAnyByte ? 0 : 5;
        const qsizetype at = first + qsizetype(FNoise.Below(std::uint64_t(bytes.size() - first)));
        bytes[at] = char(bytes[at] ^ (1 << FNoise.Below(8)));
        ++FStats.AnswersCorrupted;
    }
    if (OnTrace) OnTrace(false, bytes);
    FOutput += bytes;
    if (OnOutput) OnOutput();
}

QByteArray CasioEmulator::Answer(const QByteArray& frame, bool& answered) {
    const std::optional<HostFrame> host = ParseHostFrame(frame);
    if (!host) {
        QByteArray body = frame.mid(5, frame.size() - 6);
        return BuildFrame(FHeaderOrder, body + ErrorText(BadDataCode));
    }
    if (host->Control == PollControl) return Poll(*host);

    const QByteArray& control = host->Control;
    const QByteArray& text = host->Text;
    const char direction = text.isEmpty() ? '\0' : text[0];
    const QByteArray commandText = text.mid(1);
    const QByteArray command = commandText.left(CommandLength(commandText));
    const QByteArray data = commandText.mid(command.size());

    Reply reply;
    if (control.isEmpty()) {
        // The opening frame of a transaction: whatever was under way is over.
        reply.Echo = text;
        FWriteCommand.clear();
        FReadData.clear();
        FReadOffset = 0;
    } else if (control == SingleFrameControl && direction == 'w' && !command.isEmpty()) {
        reply = SingleFrameCommand(command, data);
        reply.Echo = 'w' + command;
    } else if (control == CommandControl && direction == 'w' && !command.isEmpty()) {
        reply = StartBlockWrite(command);
        reply.Echo = 'w' + command;
    } else if (control == CommandControl && direction == 'r' && !command.isEmpty()) {
        reply = StartBlockRead(command, data);
        reply.Echo = 'r' + command;
    } else if ((control == FirstBlockControl || control == NextBlockControl) && direction == 'w') {
        if (!FWriteCommand.isEmpty() && !FWriteRefused) {
            if (control == FirstBlockControl) FWriteData.clear();
            FWriteData += commandText;
        }
        reply.Echo = text.left(1);
        reply.Text = Ok();
    } else if (control == EndOfDataControl) {
        reply.Echo = text.left(1);
        reply.Text = Ok();
    } else if (control == ClosingControl) {
        if (direction == 'w' && !FWriteCommand.isEmpty() && !FWriteRefused) {
            QByteArray document = FWriteData;
            while (document.endsWith('\0')) document.chop(1);
            FDocument = document;
            for (auto it = FCommands.rbegin(); it != FCommands.rend(); ++it)
                if (it->Text == FWriteCommand) {
                    it->Data = document;
                    break;
                }
        }
        if (direction == 'w') FWriteCommand.clear();
        if (direction == 'r') {
            FReadData.clear();
            FReadOffset = 0;
        }
        reply.Echo = text;
        reply.Text = Ok();
    } else {
        reply.Echo = text;
        reply.Text = ErrorText(BadDataCode);
    }
    if (!reply.Answered) {
        answered = false;
        return {};
    }

    QByteArray body("\x04\x00", 2);
    body.append(char(host->Sequence));
    if (host->HasLengthByte)
        body.append(char((1 + control.size() + reply.Echo.size() + reply.Text.size()) & 0xFF));
    body += control + reply.Echo + reply.Text;
    return BuildFrame(FHeaderOrder, body);
}

QByteArray CasioEmulator::Poll(const HostFrame& frame) {
    QByteArray body("\x04\x00", 2);
    body.append(char(frame.Sequence));
    if (FReadOffset < FReadData.size()) {
        body += FReadFirstBlock ? FirstBlockControl : NextBlockControl;
        body += 'r' + FReadData.mid(FReadOffset, FChunkSize);
        FReadOffset += FChunkSize;
        FReadFirstBlock = false;
    } else {
        body += EndOfDataControl;  // byte 13 of the frame is the end mark 0x80
        body += 'r';
    }
    return BuildFrame(FHeaderOrder, body);
}

int CasioEmulator::TakeFailure(const QByteArray& command) {
    for (Failure& failure : FFailures) {
        if (failure.Times == 0 || !command.startsWith(failure.Prefix)) continue;
        if (failure.Times > 0) --failure.Times;
        return failure.Code;
    }
    return 0;
}

CasioEmulator::Reply CasioEmulator::SingleFrameCommand(const QByteArray& command,
                                                       const QByteArray& data) {
    FCommands.push_back({command, data});
    Reply reply;
    const char letter = command[0];
    if (letter == 'F' && FFaults.WrongPortMode == EmulatorFaults::WrongPort::Unanswered) {
        reply.Answered = false;
        return reply;
    }
    if (letter == 'F' && FFaults.WrongPortMode == EmulatorFaults::WrongPort::ErrorCode) {
        reply.Text = ErrorText(FFaults.WrongPortCode);
        return reply;
    }
    if (const int code = TakeFailure(command + data)) {
        reply.Text = ErrorText(code);
        return reply;
    }

    switch (letter) {
        case 'S':  // no status field
            reply.Text = FMemory.StatusAnswer();
            break;
        case 'K':
            reply.Text = FMemory.SerialNumber.isEmpty() ? ErrorText(17) : FMemory.SerialNumber;
            break;
        case 'F':
        case 'Y':
            reply.Text = Ok();
            break;
        case 'X': {
            const QByteArray number = command.mid(1);
            if (!AllDigits(number)) {
                reply.Text = ErrorText(BadDataCode);
                break;
            }
            const int n = number.toInt();
            if (n >= 1 && n <= int(FMemory.DaySignatures.size())) {
                reply.Text = Ok() + FMemory.SignatureAnswer(FMemory.DaySignatures[size_t(n - 1)]);
            } else {
                // No such signature today: an empty record that still carries the day's count.
                DaySignature none;
                none.Signature = QByteArray(40, '\0');
                QByteArray answer = FMemory.SignatureAnswer(none);
                answer.replace(40, 10, "0000000000");
                reply.Text = Ok() + answer;
            }
            break;
        }
        case 'T':
        case 'U':
            if (command.size() != 4 || command.mid(2) != "11" || !AllDigits(command.mid(1))) {
                reply.Text = ErrorText(BadDataCode);
                break;
            }
            Sign(SlotOf(command), reply);
            break;
        case 'Z':
            if (command.size() != 2 || !data.isEmpty()) {
                reply.Text = ErrorText(BadDataCode);
            } else {
                IssueZ(SlotOf(command));
                reply.Text = Ok();
            }
            break;
        case 'M':
            if (command.size() != 2 || data.size() > 6 * HeaderLineLength) {
                reply.Text = ErrorText(BadDataCode);
            } else {
                if (SlotOf(command) != FMemory.HeaderSlot) AddHeaderChange(data);
                FMemory.HeaderSlot = SlotOf(command);
                reply.Text = Ok();
            }
            break;
        case 'B': {
            const QByteArray kind = data.left(4);
            const bool byZ = kind == "0001" && data.size() == 12 && AllDigits(data);
            const bool byDate = kind == "0002" && data.size() == 16 && AllDigits(data);
            reply.Text = byZ || byDate ? Ok() : ErrorText(BadDataCode);
            break;
        }
        default:  // a letter without a single-frame command
            reply.Text = ErrorText(BadDataCode);
            break;
    }
    return reply;
}

CasioEmulator::Reply CasioEmulator::StartBlockWrite(const QByteArray& command) {
    FCommands.push_back({command, {}});
    Reply reply;
    FWriteCommand = command;
    FWriteData.clear();
    FWriteRefused = true;
    if (const int code = TakeFailure(command)) {
        reply.Text = ErrorText(code);
    } else if (command[0] != 'H' || command.size() != 2) {
        reply.Text = ErrorText(BadDataCode);
    } else {
        FWriteRefused = false;
        reply.Text = Ok();
    }
    return reply;
}

CasioEmulator::Reply CasioEmulator::StartBlockRead(const QByteArray& command,
                                                   const QByteArray& data) {
    FCommands.push_back({command, data});
    Reply reply;
    FReadData.clear();
    FReadOffset = 0;
    FReadFirstBlock = true;
    reply.Text = Ok();
    if (const int code = TakeFailure(command + data)) {
        reply.Text = ErrorText(code);  // refused: the polls find the end mark at once
        return reply;
    }
    switch (command[0]) {
        case 'I':
            if (data.size() == 8 && AllDigits(data))
                FReadData = FMemory.ZBlocks(data.left(4).toInt(), data.mid(4).toInt());
            else
                reply.Text = ErrorText(BadDataCode);
            break;
        case 'L':
            FReadData = FMemory.HeaderBlocks();
            break;
        case 'N':
            FReadData = FMemory.FaultBlocks();
            break;
        default:
            reply.Text = ErrorText(BadDataCode);
            break;
    }
    return reply;
}

bool CasioEmulator::ZReportDue() const {
    if (FMemory.ZReports.empty() || !FMemory.ZReports.back().Raw.isEmpty()) return false;
    const ZReportRecord& last = FMemory.ZReports.back();
    const QDateTime lastZ = WithHourFlag(last.Stamp, last.HourFlag);
    const QDateTime now = WithHourFlag(FMemory.Clock, FMemory.ClockHourFlag);
    return lastZ.secsTo(now) >= 24 * 3600;
}

void CasioEmulator::Sign(int slot, Reply& reply) {
    if (slot == FMemory.SignSlot && !FLastSignAnswer.isEmpty()) {
        // The host lost our last answer and signs again with the same slot.
        reply.Text = FLastSignAnswer;
        FDocument.clear();
        return;
    }
    if (ZReportDue()) {
        reply.Text = ErrorText(ZReportDueCode);
        return;
    }
    DaySignature s;
    FMemory.TotalSignatures = (FMemory.TotalSignatures + 1) % 100'000'000;
    s.Signature =
        Sha1Text(FMemory.SerialNumber + QByteArray::number(FMemory.TotalSignatures) + FDocument);
    s.Stamp = FMemory.Clock;
    s.HourFlag = FMemory.ClockHourFlag;
    s.DayNumber = int(FMemory.DaySignatures.size()) + 1;
    s.TotalNumber = FMemory.TotalSignatures;
    FMemory.DaySignatures.push_back(s);
    FMemory.SignSlot = slot;
    FDocument.clear();
    FLastSignAnswer = Ok() + FMemory.SignatureAnswer(s);
    reply.Text = FLastSignAnswer;
}

void CasioEmulator::IssueZ(int slot) {
    if (slot == FMemory.ZSlot) return;  // this Z report was made already
    FMemory.ZSlot = slot;
    const ZReportRecord* last = FMemory.ZReports.empty() ? nullptr : &FMemory.ZReports.back();
    ZReportRecord r;
    r.ZNo = FMemory.LastZ() + 1;
    r.Stamp = FMemory.Clock;
    r.HourFlag = FMemory.ClockHourFlag;
    QByteArray day = FMemory.SerialNumber + QByteArray::number(r.ZNo);
    for (const DaySignature& s : FMemory.DaySignatures) day += s.Signature;
    r.Signature = Sha1Text(day);
    const int documents = int(FMemory.DaySignatures.size()) % 10000;
    if (FMemory.Model == PrinterModel::FP700) {
        r.Signature2 = Sha1Text(r.Signature + day);
        r.Counter5 = documents;
    }
    r.GPN = ((last ? last->GPN : 0) + documents) % 100'000'000;
    r.Counter1 = documents;
    r.Disconnections = ((last ? last->Disconnections : 0) + FPendingDisconnections) % 10000;
    r.Counter3 = last ? last->Counter3 : 0;
    r.Counter4 = last ? last->Counter4 : 0;
    FPendingDisconnections = 0;
    FMemory.ZReports.push_back(r);
    FMemory.DaySignatures.clear();
    FMemory.CmosReset = false;
    FLastSignAnswer.clear();
}

void CasioEmulator::AddHeaderChange(const QByteArray& data) {
    HeaderChangeRecord r;
    r.ZNo = FMemory.LastZ() + 1;  // the fiscal day under way
    r.Count = ((FMemory.HeaderChanges.empty() ? 0 : FMemory.HeaderChanges.back().Count) + 1) % 100;
    for (int i = 0; i < 6; ++i)
        r.Lines[size_t(i)] = data.mid(i * HeaderLineLength, HeaderLineLength);
    FMemory.HeaderChanges.push_back(r);
}

QString CasioEmulator::TraceLine(bool fromHost, const QByteArray& frame) {
    QString line;
    line.reserve(frame.size() * 4);
    for (char c : frame)
        line += (fromHost ? u'[' : u'<') +
                QString::number(std::uint8_t(c), 16).toUpper().rightJustified(2, u'0') +
                (fromHost ? u']' : u'>');
    return line;
}
