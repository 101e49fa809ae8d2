// Arrives: bursts of bytes that split frames anywhere, join several, carry noise and bad checksums.
// Kept: every byte until a whole frame can be cut; the last frame cut stays in FLastFrame.
// Dropped: a cut frame with every byte before it; a bad checksum silently, so the sender resends.
#include <QtGlobal>

#include "casio/TCasioFP500DM.h"
#include "serial/SerialPort.h"

namespace {

constexpr char FrameStart = char(0xAA);
constexpr char SentHeader2 = char(0xFD);
constexpr char SentHeader3 = char(0x22);
constexpr qsizetype FrameOverhead = 5;  // header and length field, before the counted bytes

// Header orders the printer answers with; the first is looked for first.
const QByteArray AnswerHeader = QByteArray::fromRawData("\xAA\x22\xFD", 3);
const QByteArray SentHeader = QByteArray::fromRawData("\xAA\xFD\x22", 3);

}  // namespace

QByteArray TCasioFP500DM::XorChecksum(const QByteArray& Data, qsizetype Count) {
    Count = qMin(Count, Data.size());
    char sum = 0;
    for (qsizetype i = 0; i < Count; ++i) sum ^= Data[i];
    return QByteArray(1, sum);
}

bool TCasioFP500DM::CheckFrameChecksum(const QByteArray& Frame) {
    if (Frame.isEmpty()) return false;
    return XorChecksum(Frame, Frame.size() - 1)[0] == Frame.back();
}

QByteArray TCasioFP500DM::BuildFrame(const QByteArray& ControlField, const QByteArray& CommandText,
                                     const QByteArray& Data, int& Sequence, int& HeadLength) {
    QByteArray body = ControlField + CommandText + Data;
    // Only the short control fields carry a length byte, which counts itself.
    if (ControlField.size() >= 1 && ControlField.size() <= 4)
        body.prepend(char((body.size() + 1) & 0xFF));

    ++Sequence;
    if (Sequence > 255) Sequence = 2;

    QByteArray frame;
    frame.reserve(FrameOverhead + 3 + body.size() + 1);
    const qsizetype counted = 3 + body.size() + 1;  // fixed bytes, sequence, body, checksum
    frame.append(FrameStart);
    frame.append(SentHeader2);
    frame.append(SentHeader3);
    frame.append(char(counted % 256));
    frame.append(char((counted / 256) & 0xFF));
    frame.append(char(0x04));
    frame.append(char(0x00));
    frame.append(char(Sequence));
    frame.append(body);
    frame.append(XorChecksum(frame, frame.size()));

    HeadLength = int(frame.size() - Data.size() - 1);
    return frame;
}

void TCasioFP500DM::ComPortTriggerAvail(SerialPort* CP, std::uint16_t Count) {
    // A count larger than what waits would otherwise read bytes that never came.
    for (int i = 0; i < Count && CP->bytesWaiting() > 0; ++i)
        FReceiveBuffer.append(char(CP->readByte()));
    ProcessTimer->setEnabled(true);
}

void TCasioFP500DM::ProcessTimerTimer() {
    ProcessTimer->setEnabled(false);
    ProcessReceiveBuffer();
}

void TCasioFP500DM::ProcessReceiveBuffer() {
    // Stops at a bad frame: what follows it waits for the next burst.
    while (ExtractFrame() == FrameCut::Good) {
        FAnswerFrame = FLastFrame;
        FFrameReceived = true;
    }
}

FrameCut TCasioFP500DM::ExtractFrame() {
    // A frame in the answer order anywhere wins over an earlier one in the other order.
    qsizetype start = FReceiveBuffer.indexOf(AnswerHeader);
    if (start < 0) start = FReceiveBuffer.indexOf(SentHeader);
    if (start < 0) return FrameCut::NoHeader;

    const qsizetype available = FReceiveBuffer.size() - start;
    if (available < FrameOverhead) return FrameCut::Incomplete;
    const qsizetype counted =
        qsizetype(static_cast<unsigned char>(FReceiveBuffer[start + 3])) +
        256 * qsizetype(static_cast<unsigned char>(FReceiveBuffer[start + 4]));
    if (available < counted + FrameOverhead) return FrameCut::Incomplete;

    FLastFrame = FReceiveBuffer.mid(start, counted + FrameOverhead);
    FReceiveBuffer.remove(0, start + counted + FrameOverhead);
    return CheckFrameChecksum(FLastFrame) ? FrameCut::Good : FrameCut::BadChecksum;
}
