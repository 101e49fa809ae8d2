/*
 * Pins the frame format byte by byte: each case builds a frame from its parts, compares it with
 * literal wire bytes, then reads checksum, length and sequence back from the result. Further tests
 * cover a length above 255 and the wrap of the sequence numbers. The link's table of controls is
 * not used here, so control fields are given as raw bytes.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <ostream>
#include <string>

#include "link/LinkFrame.h"

using namespace korvalen;

namespace {

QByteArray hex(const char* pairs) {
    return QByteArray::fromHex(QByteArray(pairs));
}

// Whole frames as they stand on the wire, in both header orders.
struct FrameCase {
    std::string name;
    FrameHeaderOrder order;
    int sequence;
    QByteArray control;
    QByteArray rest;
    QByteArray wire;
};

void PrintTo(const FrameCase& c, std::ostream* out) {
    *out << c.name;
}

class LinkFrameCases : public ::testing::TestWithParam<FrameCase> {};

TEST_P(LinkFrameCases, BuildsTheWireBytes) {
    const FrameCase& c = GetParam();
    const QByteArray frame =
        wrapFrame(c.order, frameBody(c.sequence, framePayload(c.control, c.rest)));
    EXPECT_EQ(frame.toHex(' '), c.wire.toHex(' '));
    EXPECT_TRUE(checkFrameChecksum(frame));
    EXPECT_EQ(frameCountedBytes(frame), frame.size() - FrameOverhead);
    EXPECT_EQ(std::uint8_t(frame[FrameSequenceIndex]), std::uint8_t(c.sequence));
}

// In the second case the length 0E is 14: 04 00 02 up to the sequence number, the byte 0A, four
// control bytes, five of text and the checksum. 0A is 10, which counts itself, the control and the
// text. A control field of five bytes, or none, goes without that byte.
INSTANTIATE_TEST_SUITE_P(
    Wire, LinkFrameCases,
    ::testing::Values(FrameCase{"AnAcknowledgementFromThePrinter",
                                FrameHeaderOrder::AA22FD,
                                1,
                                {},
                                {},
                                hex("AA 22 FD 04 00 04 00 01 74")},
                      FrameCase{"AShortControlFieldGetsALengthByte", FrameHeaderOrder::AA22FD, 2,
                                hex("00 01 00 01"), "wS000",
                                hex("AA 22 FD 0E 00 04 00 02 0A 00 01 00 01 77 53 30 30 30 63")},
                      FrameCase{"AFiveByteControlFieldGetsNone",
                                FrameHeaderOrder::AAFD22,
                                9,
                                hex("03 00 03 00 81"),
                                {},
                                hex("AA FD 22 09 00 04 00 09 03 00 03 00 81 F0")},
                      FrameCase{"NoControlFieldAndTheLastSequenceNumber",
                                FrameHeaderOrder::AA22FD,
                                255,
                                {},
                                "#123",
                                hex("AA 22 FD 08 00 04 00 FF 23 31 32 33 95")}),
    [](const auto& info) { return info.param.name; });

TEST(LinkFrame, TheLengthFieldTakesTwoBytesLowFirst) {
    const QByteArray frame = wrapFrame(FrameHeaderOrder::AA22FD, QByteArray(300, 'x'));
    EXPECT_EQ(frame.mid(3, 2), hex("2D 01"));  // 300 bytes and the checksum
    EXPECT_EQ(frameCountedBytes(frame), 301);
    // An empty body still counts 1, for the checksum, and the given header is used as it is.
    EXPECT_EQ(wrapFrame(QByteArrayView("\xAA\x01\x02", 3), {}).left(5), hex("AA 01 02 01 00"));
}

// After 255 comes 2, where a byte's own overflow would give 0, so a long run does not come back to
// 0 or 1.
TEST(LinkFrame, SequenceNumbersRunTo255ThenStartAgainAt2) {
    EXPECT_EQ(nextFrameSequence(0), 1);
    EXPECT_EQ(nextFrameSequence(1), 2);
    EXPECT_EQ(nextFrameSequence(254), 255);
    EXPECT_EQ(nextFrameSequence(255), 2);
}

}  // namespace
