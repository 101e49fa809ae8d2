/*
 * Plays the printer's half of the serial conversation. Host bytes are cut into frames, a frame
 * equal to the previous one gets the stored answer, and a new one is dispatched on its control
 * field to a single-frame command, a step of a block transfer or a poll. The answer is stored
 * before noise is applied and queued for the transport. The fiscal state ties commands together: a
 * block write must be closed before its document can be signed, signings collect as the day's
 * signatures, and a Z report sums them up and starts the next day.
 */
#include "emulator/CasioEmulator.h"

#include <QCryptographicHash>
#include <algorithm>

namespace korvalen::emu {

namespace {

const QByteArray SingleFrameControl = controlField(LinkControl::SingleCommand);
const QByteArray CommandControl = controlField(LinkControl::BlockCommand);  // writes and reads
const QByteArray FirstBlockControl = controlField(LinkControl::FirstBlock);
const QByteArray NextBlockControl = controlField(LinkControl::NextBlock);
const QByteArray EndOfDataControl = controlField(LinkControl::EndOfData);
const QByteArray ClosingControl = controlField(LinkControl::Closing);
const QByteArray PollControl = controlField(LinkControl::Poll);

constexpr int BadDataCode = 103;  // "wrong character in the data transfer"
constexpr int ZReportDueCode = 10;

// Empty text is refused explicitly because all_of holds for an empty range; a bare "X" would
// otherwise pass as a number.
bool allDigits(const QByteArray& text) {
    return !text.isEmpty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The slot is the digit behind the command letter: "M3" gives 3 and "T211" gives 2. Without a
// digit there the result is 0, which callers cannot tell from a real slot 0.
int slotOf(const QByteArray& command) {
    return command.size() >= 2 && command[1] >= '0' && command[1] <= '9' ? command[1] - '0' : 0;
}

QByteArray sha1Text(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex().toUpper();
}

// Puts flag 2 stamps an hour later so that elapsed time can be compared across a change of flag.
// Only the 24-hour test uses it; stored stamps stay as the clock gave them.
QDateTime withHourFlag(const QDateTime& stamp, int flag) {
    return flag == 2 ? stamp.addSecs(3600) : stamp;
}

}  // namespace

// noise_ takes its seed from faults_, which works because faults_ is declared before noise_ in the
// class; members are initialised in that order.
CasioEmulator::CasioEmulator(FiscalMemory memory)
    : memory_(std::move(memory)), noise_(faults_.noiseSeed) {}

void CasioEmulator::setReadChunkSize(int bytes) {
    // The lower bound matters: poll() advances by this amount, so with 0 a block read would never
    // reach its end mark.
    chunkSize_ = std::clamp(bytes, 1, 900);
}

void CasioEmulator::setFaults(const EmulatorFaults& faults) {
    // Compared before faults_ is overwritten. With an unchanged seed the random sequence runs on,
    // so rates can be altered in the middle of a run without replaying the same noise.
    const bool noiseChanged = faults.noiseSeed != faults_.noiseSeed;
    faults_ = faults;
    if (noiseChanged) noise_.reseed(faults.noiseSeed);
    // Forgetting the last frame makes the next one count as new even if it repeats the old bytes,
    // so it is answered under the new faults.
    lastFrame_.clear();
    lastAnswered_ = false;
    if (onModemLines) onModemLines();
}

// Rules are tried in the order they were added, and the first match with uses left decides the
// code.
void CasioEmulator::failCommand(const QByteArray& prefix, int code, int times) {
    failures_.push_back({prefix, code, times});
}

void CasioEmulator::setClock(const QDateTime& clock, int hourFlag) {
    memory_.clock = clock;
    memory_.clockHourFlag = hourFlag;
}

bool CasioEmulator::cts() const {
    return powered_ && rts_ && !faults_.ctsNeverRises;
}

void CasioEmulator::setRts(bool on) {
    rts_ = on;
    if (cts() != lastCts_) {
        lastCts_ = cts();
        if (onModemLines) onModemLines();
    }
}

void CasioEmulator::setPowered(bool on) {
    // Setting the same state twice must do nothing, or a second "on" would count another
    // disconnection.
    if (on == powered_) return;
    powered_ = on;
    if (!on) {
        // Only the link's state is lost. memory_ and lastSignAnswer_ survive, so a host that
        // repeats a signing or a Z report after the power cut is still recognised by its slot,
        // although its frame is no longer known.
        cutter_.clear();
        output_.clear();
        lastFrame_.clear();
        lastAnswered_ = false;
        writeCommand_.clear();
        readData_.clear();
        readOffset_ = 0;
    } else {
        // Counted on the way up and held here until issueZ() moves it into a report.
        ++pendingDisconnections_;
    }
    lastCts_ = cts();
    if (onModemLines) onModemLines();
}

QByteArray CasioEmulator::takeOutput() {
    return std::exchange(output_, QByteArray());
}

void CasioEmulator::receive(const QByteArray& bytes) {
    if (!powered_) return;
    cutter_.append(bytes);
    QByteArray frame;
    // One delivery may hold several frames or only part of one; the loop takes out what is
    // complete and leaves the rest in cutter_ for the next call.
    for (;;) {
        const FrameCutter::Result result = cutter_.next(frame);
        if (result == FrameCutter::Result::NeedMore) break;
        if (result == FrameCutter::Result::BadChecksum) {
            ++stats_.badFrames;  // the host hears nothing and sends it again
            continue;
        }
        if (onTrace) onTrace(true, frame);
        handleFrame(frame);
    }
}

void CasioEmulator::handleFrame(const QByteArray& frame) {
    ++stats_.framesReceived;
    if (faults_.silent) {
        ++stats_.unanswered;
        return;
    }
    if (frame == lastFrame_) {
        // Sent again because our answer did not get through: same answer, no new action.
        ++stats_.retransmissions;
        // lastAnswer_ is the answer before noise, and send() draws loss and corruption anew, so a
        // repeat can get through where the first answer did not.
        if (lastAnswered_)
            send(lastAnswer_);
        else
            ++stats_.unanswered;
        return;
    }
    bool answered = true;
    const QByteArray reply = answer(frame, answered);
    // Remembered even when there was no answer, so that a repeat of an unanswered frame is not
    // logged or carried out as a second command.
    lastFrame_ = frame;
    lastAnswered_ = answered;
    lastAnswer_ = answered ? reply : QByteArray();
    if (answered)
        send(reply);
    else
        ++stats_.unanswered;
}

void CasioEmulator::send(const QByteArray& answer) {
    ++stats_.answersSent;
    // Loss is drawn first; a lost answer still counts in answersSent but never reaches the trace
    // or the output.
    if (noise_.chance(faults_.lossRate)) {
        ++stats_.answersLost;
        return;
    }
    QByteArray bytes = answer;
    if (noise_.chance(faults_.corruptionRate)) {
        // Starting at 5 spares the header and length. In a 20-byte answer the flipped bit then
        // falls in bytes 5 to 19, checksum included.
        const qsizetype first = faults_.corruptAnyByte ? 0 : 5;
        const qsizetype at = first + qsizetype(noise_.below(std::uint64_t(bytes.size() - first)));
        bytes[at] = char(bytes[at] ^ (1 << noise_.below(8)));
        ++stats_.answersCorrupted;
    }
    if (onTrace) onTrace(false, bytes);
    output_ += bytes;
    if (onOutput) onOutput();
}

// `answered` comes in true and is only written when the frame is to stay unanswered; the empty
// result then means nothing by itself.
QByteArray CasioEmulator::answer(const QByteArray& frame, bool& answered) {
    if (answerSource) return answerSource(frame);
    const std::optional<HostFrame> host = parseHostFrame(frame);
    if (!host) {
        const QByteArray body = frame.mid(FrameOverhead, frame.size() - FrameOverhead - 1);
        return wrapFrame(headerOrder_, body + errorAnswer(BadDataCode));
    }
    // Polls leave here because their answers are built by pollAnswerFrame(), without the echo the
    // other answers carry.
    if (host->control == PollControl) return poll(*host);

    const QByteArray& control = host->control;
    const QByteArray& text = host->text;
    // The text is a direction letter, the command and its data: "wM3" followed by header lines
    // splits into 'w', "M3" and the lines.
    const char direction = text.isEmpty() ? '\0' : text[0];
    const QByteArray commandText = text.mid(1);
    const QByteArray command = commandText.left(commandLength(commandText));
    const QByteArray data = commandText.mid(command.size());

    Reply reply;
    if (control.isEmpty()) {
        // The opening frame of a transaction: whatever was under way is over.
        reply.echo = text;
        writeCommand_.clear();
        readData_.clear();
        readOffset_ = 0;
    } else if (control == SingleFrameControl && direction == 'w' && !command.isEmpty()) {
        reply = singleFrameCommand(command, data);
        reply.echo = 'w' + command;
    } else if (control == CommandControl && direction == 'w' && !command.isEmpty()) {
        reply = startBlockWrite(command);
        reply.echo = 'w' + command;
    } else if (control == CommandControl && direction == 'r' && !command.isEmpty()) {
        reply = startBlockRead(command, data);
        reply.echo = 'r' + command;
    } else if ((control == FirstBlockControl || control == NextBlockControl) && direction == 'w') {
        // Blocks of a refused or never started write are still acknowledged below, but their bytes
        // are dropped.
        if (!writeCommand_.isEmpty() && !writeRefused_) {
            // A first block starts the document over, so nothing of an earlier attempt is mixed
            // in.
            if (control == FirstBlockControl) writeData_.clear();
            writeData_ += commandText;
        }
        reply.echo = text.left(1);
        reply.text = doneAnswer();
    } else if (control == EndOfDataControl) {
        reply.echo = text.left(1);
        reply.text = doneAnswer();
    } else if (control == ClosingControl) {
        if (direction == 'w' && !writeCommand_.isEmpty() && !writeRefused_) {
            // Zero bytes at the end are removed before the document is kept, so they do not enter
            // its signature; zeros inside it stay.
            QByteArray document = writeData_;
            while (document.endsWith('\0')) document.chop(1);
            document_ = document;
            // startBlockWrite() logged this command with empty data. Searching from the back finds
            // the latest such entry; if the log was cleared meanwhile, nothing is filled in.
            for (auto it = commands_.rbegin(); it != commands_.rend(); ++it)
                if (it->text == writeCommand_) {
                    it->data = document;
                    break;
                }
        }
        if (direction == 'w') writeCommand_.clear();
        if (direction == 'r') {
            readData_.clear();
            readOffset_ = 0;
        }
        reply.echo = text;
        reply.text = doneAnswer();
    } else {
        reply.echo = text;
        reply.text = errorAnswer(BadDataCode);
    }
    if (!reply.answered) {
        answered = false;
        return {};
    }

    // Only a 4-byte control field has a length byte, in the host's frame and in the answer.
    return wrapFrame(headerOrder_,
                     frameBody(host->sequence, framePayload(control, reply.echo + reply.text)));
}

QByteArray CasioEmulator::poll(const HostFrame& frame) {
    // The offset moves in whole chunks and may pass the end, hence >=. With 600 bytes and chunks
    // of 256 the polls return 256, 256 and 88 bytes, the offset is then 768, and the next poll
    // gets the end mark. An empty or refused read ends at the first poll.
    if (readOffset_ >= readData_.size())
        return pollAnswerFrame(headerOrder_, frame.sequence, PollBlock::End);
    const PollBlock block = readFirstBlock_ ? PollBlock::First : PollBlock::Next;
    const QByteArray data = readData_.mid(readOffset_, chunkSize_);
    readOffset_ += chunkSize_;
    readFirstBlock_ = false;
    return pollAnswerFrame(headerOrder_, frame.sequence, block, data);
}

int CasioEmulator::takeFailure(char direction, const QByteArray& command) {
    // Commands are capitals and the letters in front lower case, so the two forms never clash.
    const QByteArray logged = direction + command;
    for (Failure& failure : failures_) {
        if (failure.times == 0) continue;
        if (!command.startsWith(failure.prefix) && !logged.startsWith(failure.prefix)) continue;
        // Positive counts run down to 0, where the rule is skipped from then on; a negative count
        // is never touched and so has no limit.
        if (failure.times > 0) --failure.times;
        return failure.code;
    }
    return 0;
}

CasioEmulator::Reply CasioEmulator::singleFrameCommand(const QByteArray& command,
                                                       const QByteArray& data) {
    // Logged ahead of the fault checks, so refused and unanswered commands appear too.
    commands_.push_back({command, data});
    Reply reply;
    const char letter = command[0];
    // Tested before takeFailure(), so a wrong port does not use up the count of a failure rule for
    // "F".
    if (letter == 'F' && faults_.wrongPortMode == EmulatorFaults::WrongPort::Unanswered) {
        reply.answered = false;
        return reply;
    }
    if (letter == 'F' && faults_.wrongPortMode == EmulatorFaults::WrongPort::ErrorCode) {
        reply.text = errorAnswer(faults_.wrongPortCode);
        return reply;
    }
    if (const int code = takeFailure('w', command + data)) {
        reply.text = errorAnswer(code);
        return reply;
    }

    switch (letter) {
        case 'S':  // no status field
            reply.text = memory_.statusAnswer();
            break;
        case 'K':
            reply.text = memory_.serialNumber.isEmpty() ? errorAnswer(17) : memory_.serialNumber;
            break;
        case 'F':
        case 'Y':
            reply.text = doneAnswer();
            break;
        case 'X': {
            const QByteArray number = command.mid(1);
            if (!allDigits(number)) {
                reply.text = errorAnswer(BadDataCode);
                break;
            }
            const int n = number.toInt();
            // Numbers start at 1, so "X0001" reads element 0. A number too big for int converts to
            // 0 and counts as not found, as does any number right after a Z report.
            if (n >= 1 && n <= int(memory_.daySignatures.size())) {
                reply.text = doneAnswer() + memory_.signatureAnswer(memory_.daySignatures[size_t(n - 1)]);
            } else {
                // No such signature today: an empty record that still carries the day's count.
                DaySignature none;
                none.signature = QByteArray(40, '\0');
                QByteArray answer = memory_.signatureAnswer(none);
                // Ten characters replace ten, so what follows keeps its position in the record.
                answer.replace(40, 10, "0000000000");
                reply.text = doneAnswer() + answer;
            }
            break;
        }
        case 'T':
        case 'U':
            // Accepts one slot digit followed by "11", as in "T211".
            if (command.size() != 4 || command.mid(2) != "11" || !allDigits(command.mid(1))) {
                reply.text = errorAnswer(BadDataCode);
                break;
            }
            sign(slotOf(command), reply);
            break;
        case 'Z':
            if (command.size() != 2 || !data.isEmpty()) {
                reply.text = errorAnswer(BadDataCode);
            } else {
                issueZ(slotOf(command));
                reply.text = doneAnswer();
            }
            break;
        case 'M':
            if (command.size() != 2 || data.size() > 6 * HeaderLineLength) {
                reply.text = errorAnswer(BadDataCode);
            } else {
                // Compared before the slot is updated: the same slot again is a repeated command,
                // acknowledged without a second change record.
                if (slotOf(command) != memory_.headerSlot) addHeaderChange(data);
                memory_.headerSlot = slotOf(command);
                reply.text = doneAnswer();
            }
            break;
        case 'B': {
            const QByteArray kind = data.left(4);
            // The kind is followed by eight digits for "0001" and twelve for "0002". Only this
            // form is checked; the memory is left alone.
            const bool byZ = kind == "0001" && data.size() == 12 && allDigits(data);
            const bool byDate = kind == "0002" && data.size() == 16 && allDigits(data);
            reply.text = byZ || byDate ? doneAnswer() : errorAnswer(BadDataCode);
            break;
        }
        default:  // a letter without a single-frame command
            reply.text = errorAnswer(BadDataCode);
            break;
    }
    return reply;
}

CasioEmulator::Reply CasioEmulator::startBlockWrite(const QByteArray& command) {
    commands_.push_back({command, {}});
    Reply reply;
    writeCommand_ = command;
    writeData_.clear();
    // Refused until proven otherwise, so each error path below keeps later blocks out of the
    // document.
    writeRefused_ = true;
    if (const int code = takeFailure('w', command)) {
        reply.text = errorAnswer(code);
    } else if (command[0] != 'H' || command.size() != 2) {
        reply.text = errorAnswer(BadDataCode);
    } else {
        writeRefused_ = false;
        reply.text = doneAnswer();
    }
    return reply;
}

CasioEmulator::Reply CasioEmulator::startBlockRead(const QByteArray& command,
                                                   const QByteArray& data) {
    commands_.push_back({command, data});
    Reply reply;
    // The previous read is dropped before any check, so a refused one cannot hand out old data.
    readData_.clear();
    readOffset_ = 0;
    readFirstBlock_ = true;
    reply.text = doneAnswer();
    if (const int code = takeFailure('r', command + data)) {
        reply.text = errorAnswer(code);  // refused: the polls find the end mark at once
        return reply;
    }
    switch (command[0]) {
        case 'I':
            // Two four-digit numbers: "00010003" asks zBlocks() for 1 and 3.
            if (data.size() == 8 && allDigits(data))
                readData_ = memory_.zBlocks(data.left(4).toInt(), data.mid(4).toInt());
            else
                reply.text = errorAnswer(BadDataCode);
            break;
        case 'L':
            readData_ = memory_.headerBlocks();
            break;
        case 'N':
            readData_ = memory_.faultBlocks();
            break;
        default:
            reply.text = errorAnswer(BadDataCode);
            break;
    }
    return reply;
}

bool CasioEmulator::zReportDue() const {
    if (memory_.zReports.empty() || !memory_.zReports.back().raw.isEmpty()) return false;
    const ZReportRecord& last = memory_.zReports.back();
    const QDateTime lastZ = withHourFlag(last.stamp, last.hourFlag);
    const QDateTime now = withHourFlag(memory_.clock, memory_.clockHourFlag);
    // Example: last report at 12:00 with flag 1, clock at 11:30 the next day with flag 2. The
    // clock counts as 12:30, which makes 24.5 hours, so a report is due.
    return lastZ.secsTo(now) >= 24 * 3600;
}

void CasioEmulator::sign(int slot, Reply& reply) {
    // This test comes before the one for a due Z report, so a lost answer can still be fetched
    // once the day has run out. issueZ() empties lastSignAnswer_, so the same slot signs afresh
    // after a report.
    if (slot == memory_.signSlot && !lastSignAnswer_.isEmpty()) {
        // The host lost our last answer and signs again with the same slot.
        reply.text = lastSignAnswer_;
        document_.clear();
        return;
    }
    if (zReportDue()) {
        // document_ is kept here: the host can make the Z report and then sign without sending the
        // document again.
        reply.text = errorAnswer(ZReportDueCode);
        return;
    }
    DaySignature s;
    // Raised before hashing, so the same document signed twice gets two different signatures.
    // After 99,999,999 the count returns to 0.
    memory_.totalSignatures = (memory_.totalSignatures + 1) % 100'000'000;
    s.signature =
        sha1Text(memory_.serialNumber + QByteArray::number(memory_.totalSignatures) + document_);
    s.stamp = memory_.clock;
    s.hourFlag = memory_.clockHourFlag;
    // Taken before the push_back below, so the first signature of a day is number 1.
    s.dayNumber = int(memory_.daySignatures.size()) + 1;
    s.totalNumber = memory_.totalSignatures;
    memory_.daySignatures.push_back(s);
    memory_.signSlot = slot;
    document_.clear();
    lastSignAnswer_ = doneAnswer() + memory_.signatureAnswer(s);
    reply.text = lastSignAnswer_;
}

void CasioEmulator::issueZ(int slot) {
    if (slot == memory_.zSlot) return;  // this Z report was made already
    memory_.zSlot = slot;
    // Points into the vector, so it must not be used after the push_back below, which may move the
    // records.
    const ZReportRecord* last = memory_.zReports.empty() ? nullptr : &memory_.zReports.back();
    ZReportRecord r;
    r.zNo = memory_.lastZ() + 1;
    r.stamp = memory_.clock;
    r.hourFlag = memory_.clockHourFlag;
    // The day's signature covers the serial number, the Z number and the day's signatures in
    // order, so it has to be built before the list is cleared.
    QByteArray day = memory_.serialNumber + QByteArray::number(r.zNo);
    for (const DaySignature& s : memory_.daySignatures) day += s.signature;
    r.signature = sha1Text(day);
    const int documents = int(memory_.daySignatures.size()) % 10000;
    if (memory_.model == PrinterModel::FP700) {
        r.signature2 = sha1Text(r.signature + day);
        r.counter5 = documents;
    }
    // A running total over the reports: 1200 before and 35 documents today give 1235.
    r.gpn = ((last ? last->gpn : 0) + documents) % 100'000'000;
    r.counter1 = documents;
    r.disconnections = ((last ? last->disconnections : 0) + pendingDisconnections_) % 10000;
    r.counter3 = last ? last->counter3 : 0;
    r.counter4 = last ? last->counter4 : 0;
    pendingDisconnections_ = 0;
    memory_.zReports.push_back(r);
    memory_.daySignatures.clear();
    memory_.cmosReset = false;
    lastSignAnswer_.clear();
}

void CasioEmulator::addHeaderChange(const QByteArray& data) {
    HeaderChangeRecord r;
    r.zNo = memory_.lastZ() + 1;  // the fiscal day under way
    // Two digits: 99 is followed by 0.
    r.count = ((memory_.headerChanges.empty() ? 0 : memory_.headerChanges.back().count) + 1) % 100;
    // Data shorter than six full lines is allowed; mid() past the end leaves the remaining lines
    // empty.
    for (int i = 0; i < 6; ++i)
        r.lines[size_t(i)] = data.mid(i * HeaderLineLength, HeaderLineLength);
    memory_.headerChanges.push_back(r);
}

QString CasioEmulator::traceLine(bool fromHost, const QByteArray& frame) {
    QString line;
    line.reserve(frame.size() * 4);
    // Each byte becomes four characters. The cast to unsigned keeps bytes from 0x80 up from
    // turning negative where char is signed, and the padding writes 0x0A as "0A".
    for (char c : frame)
        line += (fromHost ? u'[' : u'<') +
                QString::number(std::uint8_t(c), 16).toUpper().rightJustified(2, u'0') +
                (fromHost ? u']' : u'>');
    return line;
}

}  // namespace korvalen::emu
