/*
 * Gives the CASIO link's frames their meaning: which control field a frame carries, where a
 * command ends and its data begins, and how answers are laid out. One table of control fields
 * serves both building and recognising, so the two cannot drift apart. An outgoing poll answer
 * runs from controlField through framePayload and frameBody to wrapFrame; for received bytes,
 * findFrame gives the bounds that frameControl and the poll answer functions expect to be cut to.
 * The functions keep no state between calls.
 */
#include "link/CasioLink.h"

#include <algorithm>
#include <array>

namespace korvalen {

namespace {

// controlField uses the enum value as an index, so the entries must stay in the enum's order. The
// lengths are spelled out because the fields contain zero bytes, at which a plain literal would be
// cut.
const std::array<LinkControlEntry, 8> Controls = {{
    {LinkControl::Opening, "opening", {}},
    {LinkControl::SingleCommand, "single-command", QByteArrayView("\x00\x01\x00\x01", 4)},
    {LinkControl::BlockCommand, "block-command", QByteArrayView("\x00\x02\x00\x81", 4)},
    {LinkControl::FirstBlock, "first-block", QByteArrayView("\x04\x01\x03\x00\x01", 5)},
    {LinkControl::NextBlock, "next-block", QByteArrayView("\x04\x01\x03\x00\x00", 5)},
    {LinkControl::EndOfData, "end-of-data", QByteArrayView("\x04\x00\x03\x00\x80", 5)},
    {LinkControl::Closing, "closing", QByteArrayView("\x05\x00\x04\x00\x81", 5)},
    {LinkControl::Poll, "poll", QByteArrayView("\x03\x00\x03\x00\x81", 5)},
}};

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

std::span<const LinkControlEntry> linkControls() {
    return Controls;
}

QByteArray controlField(LinkControl control) {
    return Controls[std::size_t(control)].field.toByteArray();
}

std::optional<LinkControl> controlOf(QByteArrayView field) {
    // The opening entry's empty field is skipped, so empty input gives nothing; frameControl knows
    // an opening frame by its size instead.
    for (const LinkControlEntry& entry : Controls)
        if (!entry.field.isEmpty() && entry.field == field) return entry.control;
    return std::nullopt;
}

std::optional<LinkControl> frameControl(const QByteArray& frame) {
    if (frame.size() == ShortestFrame) return LinkControl::Opening;
    const QByteArrayView view(frame);
    if (frame.size() >= FramePayloadIndex + 5) {
        // A short field has its length byte at index 8 and itself at 9 to 12, while a long one
        // fills 8 to 12, so 13 bytes suffice for both. Trying the short one first is unambiguous:
        // a poll's 03 00 03 00 81 shows 00 03 00 81 here, which is no short field.
        const auto shortField = controlOf(view.sliced(FramePayloadIndex + 1, 4));
        if (shortField) return shortField;
    }
    if (frame.size() >= FramePayloadIndex + 5) return controlOf(view.sliced(FramePayloadIndex, 5));
    return std::nullopt;
}

CommandClass commandClassOf(QByteArrayView command) {
    // The text must begin at the command letter; with the read or write letter still in front the
    // class is None.
    if (command.isEmpty()) return CommandClass::None;
    switch (command[0]) {
        case 'B':
        case 'F':
        case 'K':
        case 'M':
        case 'S':
        case 'T':
        case 'U':
        case 'X':
        case 'Y':
        case 'Z':
            return CommandClass::SingleFrame;
        case 'H':
            return CommandClass::BlockWrite;
        case 'I':
        case 'L':
        case 'N':
            return CommandClass::BlockRead;
        default:
            return CommandClass::None;
    }
}

qsizetype commandLength(QByteArrayView text) {
    if (text.isEmpty()) return 0;
    switch (text[0]) {
        case 'M':
        case 'H':
        case 'Z':  // letter and slot digit
            // "M3AB" has the command "M3" and the data "AB", but in "MAB" the command is "M"
            // alone.
            return text.size() >= 2 && isDigit(text[1]) ? 2 : 1;
        case 'X':
        case 'T':
        case 'U':  // the number, or the slot and "11", are part of the command
            return text.size();
        default:
            return 1;
    }
}

QByteArray doneAnswer() {
    return QByteArrayLiteral("000");
}

QByteArray errorAnswer(int code) {
    // Code 7 gives "#007" and 1234 gives "#234".
    return ErrorMark + QByteArray::number(code % 1000).rightJustified(3, '0');
}

bool isErrorAnswer(const QByteArray& answer, int headLength) {
    return headLength >= 0 && answer.size() > headLength && answer[headLength] == ErrorMark;
}

int errorAnswerCode(const QByteArray& answer, int headLength) {
    // The mark itself is not checked here; that is isErrorAnswer's part. mid() returns fewer than
    // three bytes when the answer is cut short, which ends as -1.
    const QByteArray digits = answer.mid(headLength + 1, 3);
    if (digits.size() != 3 || !std::all_of(digits.begin(), digits.end(), isDigit)) return -1;
    return digits.toInt();
}

bool pollAnswerEnds(const QByteArray& answer) {
    // Index 12 is the last byte of the five-byte control field: 80 in end-of-data, 01 or 00 in a
    // data block.
    return answer.size() > PollEndMarkIndex && answer[PollEndMarkIndex] == PollEndMark;
}

QByteArray pollAnswerData(const QByteArray& answer) {
    if (pollAnswerEnds(answer) || answer.size() <= PollDataIndex + 1) return {};
    // The last byte is the checksum: a 271-byte answer holds 271 - 14 - 1 = 256 data bytes.
    return answer.mid(PollDataIndex, answer.size() - PollDataIndex - 1);
}

QByteArray pollAnswerFrame(FrameHeaderOrder order, int sequence, PollBlock block,
                           const QByteArray& data) {
    // The read letter stands at byte 14, between the control field and the data.
    const LinkControl control = block == PollBlock::First  ? LinkControl::FirstBlock
                                : block == PollBlock::Next ? LinkControl::NextBlock
                                                           : LinkControl::EndOfData;
    const QByteArray rest = ReadLetter + (block == PollBlock::End ? QByteArray() : data);
    return wrapFrame(order, frameBody(sequence, framePayload(controlField(control), rest)));
}

qint64 zRangeReadLimit(qint64 count) {
    // Ten reports allow 10 * 126 + 256 = 1516 bytes.
    return count * LongestZRecord + LinkBlockSize;
}

FrameSpan findFrame(const QByteArray& bytes, FrameSearch search) {
    const qsizetype answerOrder = bytes.indexOf(frameHeader(FrameHeaderOrder::AA22FD));
    const qsizetype sentOrder = bytes.indexOf(frameHeader(FrameHeaderOrder::AAFD22));
    FrameSpan span;
    // A header that is absent has the position -1, so the larger value is the one found, or -1
    // when neither is.
    if (answerOrder < 0 || sentOrder < 0)
        span.start = std::max(answerOrder, sentOrder);
    else
        span.start = search == FrameSearch::AnswerOrderFirst ? answerOrder
                                                             : std::min(answerOrder, sentOrder);
    // `start` is -1 here, so callers must look at the state before using it.
    if (span.start < 0) return span;

    const qsizetype available = bytes.size() - span.start;
    span.state = FrameSpan::State::Incomplete;
    if (available < FrameOverhead) return span;
    // An opening frame counts 4 bytes, so its size is 9. Whole speaks of the length only; the
    // checksum is not looked at.
    span.size = frameCountedBytes(bytes, span.start) + FrameOverhead;
    if (available >= span.size) span.state = FrameSpan::State::Whole;
    return span;
}

}  // namespace korvalen
