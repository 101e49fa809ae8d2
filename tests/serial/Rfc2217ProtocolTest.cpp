/*
 * Checks the protocol layer without any network: bytes go straight into the Telnet reader, the
 * option bookkeeping and the encoders, and the results are compared with tables. The reader cases
 * run twice, once in a single read and once with the stream cut at each place, since a reader
 * keeps its state between calls to feed(). For that reason a fresh reader is made for each way of
 * cutting, and data events are joined before comparing. The queue of received bytes is tested at
 * the end for its bound and its order.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "serial/ReceivedBytes.h"
#include "serial/Rfc2217Protocol.h"
#include "tests/serial/SerialTestSupport.h"

using namespace korvalen;

namespace {

namespace R = Rfc2217;
using Event = R::TelnetEvent;
using Kind = R::TelnetEvent::Kind;

// This and the two helpers below build expected events. Fields that a kind does not use stay zero
// or empty, so the reader must leave them so too, or the events will not compare equal.
Event data(const QByteArray& bytes) {
    return {Kind::Data, 0, 0, bytes};
}
Event verb(std::uint8_t verb, std::uint8_t option) {
    return {Kind::Negotiation, verb, option, {}};
}
Event sub(std::uint8_t option, const QByteArray& bytes) {
    return {Kind::Subnegotiation, 0, option, bytes};
}

// Adjacent data events joined: how a stream is cut decides where data runs break, nothing else.
std::vector<Event> joined(const std::vector<Event>& events) {
    std::vector<Event> joined;
    for (const Event& event : events) {
        // Only two data events side by side are merged. In A, WILL 44, B the negotiation stands
        // between them, so they stay apart and the order of data and commands remains under test.
        if (event.kind == Kind::Data && !joined.empty() && joined.back().kind == Kind::Data)
            joined.back().bytes += event.bytes;
        else
            joined.push_back(event);
    }
    return joined;
}

// Used as the failure message, and given the events before joining, so that it also shows where
// the reader broke up the data.
std::string describe(const std::vector<Event>& events) {
    std::string text;
    for (const Event& event : events) {
        switch (event.kind) {
            case Kind::Data:
                text += "data[" + event.bytes.toHex(' ').toStdString() + "] ";
                break;
            case Kind::Negotiation:
                text += "verb[" + std::to_string(event.verb) + " " + std::to_string(event.option) +
                        "] ";
                break;
            case Kind::Subnegotiation:
                text += "sub[" + std::to_string(event.option) + ": " +
                        event.bytes.toHex(' ').toStdString() + "] ";
                break;
        }
    }
    return text;
}

// A raw stream as it comes from the wire, and the events it must yield with adjacent data joined.
struct ReaderCase {
    const char* legend;
    QByteArray stream;
    std::vector<Event> expected;
};

void PrintTo(const ReaderCase& c, std::ostream* os) {
    *os << c.legend;
}

// The rows for broken input fix how the reader recovers: a command other than 255, 255 or SE
// inside a block throws the block away and is then handled itself. So 44, 107, 0x10 followed by DO
// 0 leaves just the DO and the data after it. The size limit counts the bytes behind the option:
// exactly MaxSubnegotiation are kept, one more loses the block, and reading resumes after its SE.
const std::vector<ReaderCase> ReaderCases = {
    {"plain data", "ABC", {data("ABC")}},
    {"doubled IAC is one data byte", bytes({'A', 255, 255, 'B'}), {data(bytes({'A', 255, 'B'}))}},
    {"four IAC make two", bytes({255, 255, 255, 255}), {data(bytes({255, 255}))}},
    {"negotiation between data",
     bytes({'A', 255, R::WILL, 44, 'B'}),
     {data("A"), verb(R::WILL, 44), data("B")}},
    {"all four verbs",
     bytes({255, R::WILL, 0, 255, R::WONT, 1, 255, R::DO, 3, 255, R::DONT, 24}),
     {verb(R::WILL, 0), verb(R::WONT, 1), verb(R::DO, 3), verb(R::DONT, 24)}},
    {"modem state notification",
     bytes({255, R::SB, 44, 107, 0x30, 255, R::SE}),
     {sub(44, bytes({107, 0x30}))}},
    {"doubled IAC inside a subnegotiation",
     bytes({255, R::SB, 44, 101, 0, 0, 255, 255, 255, R::SE}),
     {sub(44, bytes({101, 0, 0, 255}))}},
    {"NOP, GA and a stray SE are dropped",
     bytes({'A', 255, 241, 'B', 255, 249, 255, R::SE, 'C'}),
     {data("ABC")}},
    {"a subnegotiation without an option is dropped",
     bytes({255, R::SB, 255, R::SE, 'A'}),
     {data("A")}},
    {"a command inside a subnegotiation drops the block and is taken",
     bytes({255, R::SB, 44, 107, 0x10, 255, R::DO, 0, 'A'}),
     {verb(R::DO, 0), data("A")}},
    {"a new subnegotiation inside one replaces it",
     bytes({255, R::SB, 44, 107, 255, R::SB, 44, 107, 0x20, 255, R::SE}),
     {sub(44, bytes({107, 0x20}))}},
    {"an over-long subnegotiation is dropped whole, what follows survives",
     bytes({255, R::SB, 44}) + QByteArray(R::TelnetReader::MaxSubnegotiation + 1, 'x') +
         bytes({255, R::SE, 'A'}),
     {data("A")}},
    {"the longest subnegotiation kept",
     bytes({255, R::SB, 44}) + QByteArray(R::TelnetReader::MaxSubnegotiation, 'x') +
         bytes({255, R::SE}),
     {sub(44, QByteArray(R::TelnetReader::MaxSubnegotiation, 'x'))}},
    {"data, notification, escaped data, option request",
     bytes({'A', 255, 255, 255, R::SB, 44, 107, 0x11, 255, R::SE, 255, 255, 255, R::WILL, 1, 'Z'}),
     {data(bytes({'A', 255})), sub(44, bytes({107, 0x11})), data(bytes({255})), verb(R::WILL, 1),
      data("Z")}},
};

class TelnetReaderTest : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(TelnetReaderTest, CutsTheStreamInOneRead) {
    R::TelnetReader reader;
    const auto events = reader.feed(GetParam().stream);
    EXPECT_EQ(joined(events), GetParam().expected) << describe(events);
}

// The network may cut anywhere: in an IAC pair, between verb and option, inside a block.
TEST_P(TelnetReaderTest, GivesTheSameWhereverTheReadsAreCut) {
    const QByteArray& stream = GetParam().stream;
    // The cut runs from 1 to size - 1, so neither part is empty. Each round needs a new reader,
    // because one that has stopped in the middle of a command would carry that into the next
    // round.
    for (qsizetype cut = 1; cut < stream.size(); ++cut) {
        R::TelnetReader reader;
        auto events = reader.feed(stream.left(cut));
        const auto rest = reader.feed(stream.mid(cut));
        events.insert(events.end(), rest.begin(), rest.end());
        EXPECT_EQ(joined(events), GetParam().expected) << "cut after byte " << cut;
    }
    // Single bytes are the hardest cut: each command is split at all its joints at once, and the
    // reader must carry its state over several calls.
    R::TelnetReader reader;
    std::vector<Event> events;
    for (const char byte : stream) {
        const auto some = reader.feed(QByteArray(1, byte));
        events.insert(events.end(), some.begin(), some.end());
    }
    EXPECT_EQ(joined(events), GetParam().expected) << "one byte per read";
}

INSTANTIATE_TEST_SUITE_P(Streams, TelnetReaderTest, ::testing::ValuesIn(ReaderCases));

TEST(TelnetReader, KeepsEveryByteValueOfEscapedData) {
    QByteArray all;
    for (int value = 0; value < 256; ++value) all.append(char(value));
    R::TelnetReader reader;
    // The 256 values grow to 257 bytes, since 255 alone is doubled, and must come back as the same
    // 256 with no command seen among them.
    EXPECT_EQ(joined(reader.feed(R::escapeData(all))), std::vector<Event>{data(all)});
}

TEST(Rfc2217Encoding, DoublesIacInDataAndInCommandValues) {
    EXPECT_EQ(R::escapeData(bytes({1, 255, 2, 255, 255})),
              bytes({1, 255, 255, 2, 255, 255, 255, 255}));
    EXPECT_EQ(R::negotiation(R::WILL, 44), bytes({255, 251, 44}));
    EXPECT_EQ(R::comPortCommand(R::Command::SetBaudRate, R::baudRateValue(38400)),
              bytes({255, 250, 44, 1, 0, 0, 0x96, 0x00, 255, 240}));
    // The value is 01, FF, 02, FF. Both FF bytes are doubled, while the 255 that opens the closing
    // 255, 240 stays single. A doubled one there would read as data and the block would not end.
    EXPECT_EQ(R::comPortCommand(R::Command::SetBaudRate, R::baudRateValue(0x01FF02FF)),
              bytes({255, 250, 44, 1, 0x01, 255, 255, 0x02, 255, 255, 255, 240}));
    EXPECT_EQ(R::comPortCommand(R::Command::NotifyModemState), bytes({255, 250, 44, 7, 255, 240}));
}

// Three or five bytes give 0 and are not padded or cut to fit. The value is unsigned, so all 32
// bits set must come back unchanged.
TEST(Rfc2217Encoding, ReadsBaudRatesOfFourBytesOnly) {
    EXPECT_EQ(R::baudRateOf(R::baudRateValue(115200)), 115200u);
    EXPECT_EQ(R::baudRateOf(R::baudRateValue(0xFFFFFFFF)), 0xFFFFFFFFu);
    EXPECT_EQ(R::baudRateOf(bytes({0, 0, 0x96})), 0u);
    EXPECT_EQ(R::baudRateOf(bytes({0, 0, 0x96, 0, 0})), 0u);
}

// A state of the option bookkeeping, one word from the peer, and what must follow. An empty answer
// means that nothing is sent. localOn is about the option at this end, remoteOn about the peer's
// end, and localRefused tells a peer's no to our WILL from an option that was simply never on.
struct OptionCase {
    const char* legend;
    std::vector<QByteArray> requests;  // what this end asked for first: "L<opt>" or "R<opt>"
    std::uint8_t verb;                 // what the peer then says
    std::uint8_t option;
    QByteArray answer;  // what this end must answer
    bool localOn, remoteOn, localRefused;
};

void PrintTo(const OptionCase& c, std::ostream* os) {
    *os << c.legend;
}

// This end accepts binary and the COM port option at either end, nothing else.
const std::vector<OptionCase> OptionCases = {
    {"DO for an accepted option is agreed",
     {},
     R::DO,
     0,
     bytes({255, R::WILL, 0}),
     true,
     false,
     false},
    {"DO answering our WILL is no new request", {"L44"}, R::DO, 44, {}, true, false, false},
    {"DONT answering our WILL is a refusal", {"L44"}, R::DONT, 44, {}, false, false, true},
    {"DO for an unknown option is refused",
     {},
     R::DO,
     24,
     bytes({255, R::WONT, 24}),
     false,
     false,
     false},
    {"WILL for an unknown option is refused",
     {},
     R::WILL,
     1,
     bytes({255, R::DONT, 1}),
     false,
     false,
     false},
    {"WILL for an accepted option is agreed",
     {},
     R::WILL,
     0,
     bytes({255, R::DO, 0}),
     false,
     true,
     false},
    {"WILL answering our DO is no new request", {"R0"}, R::WILL, 0, {}, false, true, false},
    {"WONT for an option that is off needs no answer", {}, R::WONT, 0, {}, false, false, false},
    {"DONT for an option that is off needs no answer", {}, R::DONT, 0, {}, false, false, false},
};

class TelnetOptionsTest : public ::testing::TestWithParam<OptionCase> {};

TEST_P(TelnetOptionsTest, AnswersOnlyWhatChangesItsState) {
    const OptionCase& c = GetParam();
    R::TelnetOptions options({0, 44}, {0, 44});
    for (const QByteArray& request : c.requests) {
        // In "L44" the letter picks the end and the digits after it are the option number.
        const auto option = std::uint8_t(request.mid(1).toInt());
        if (request[0] == 'L')
            EXPECT_EQ(options.requestLocal(option), bytes({255, R::WILL, option}));
        else
            EXPECT_EQ(options.requestRemote(option), bytes({255, R::DO, option}));
    }
    // The word is taken before the state is looked at, because receive() both gives the answer and
    // makes the change.
    EXPECT_EQ(options.receive(c.verb, c.option), c.answer);
    EXPECT_EQ(options.localOn(c.option), c.localOn);
    EXPECT_EQ(options.remoteOn(c.option), c.remoteOn);
    EXPECT_EQ(options.localRefused(c.option), c.localRefused);
    // The same word again changes nothing and is not answered a second time when it was agreed.
    if (c.localOn || c.remoteOn) {
        // For example, a second DO 0 after the agreed one must be met with silence. If both ends
        // answered words that change nothing, they could go on answering each other without end.
        EXPECT_EQ(options.receive(c.verb, c.option), QByteArray());
    }
}

INSTANTIATE_TEST_SUITE_P(Negotiation, TelnetOptionsTest, ::testing::ValuesIn(OptionCases));

TEST(TelnetOptions, TurnsAnAgreedOptionOffWhenThePeerWithdrawsIt) {
    R::TelnetOptions options({0}, {0});
    // The peer's request alone turns the option on; this end did not ask for it first.
    options.receive(R::DO, 0);
    ASSERT_TRUE(options.localOn(0));
    // Unlike a DONT for an option that is off, this one changes the state, so it has to be
    // answered.
    EXPECT_EQ(options.receive(R::DONT, 0), bytes({255, R::WONT, 0}));
    EXPECT_FALSE(options.localOn(0));
    EXPECT_EQ(options.requestLocal(0), bytes({255, R::WILL, 0})) << "may be asked for again";
    // The WILL of the line above is still open, so asking again must send nothing until the peer
    // has answered it.
    EXPECT_EQ(options.requestLocal(0), QByteArray()) << "not twice while unanswered";
}

}  // namespace

namespace {

// A peer that floods a line nobody reads fills the queue only up to its bound, and the newest
// bytes are the ones kept.
TEST(ReceivedBytesTest, AFloodKeepsTheNewestBytesUpToTheBound) {
    ReceivedBytes queue;
    // A hundred bursts of 10,000 bytes make a million, more than the queue may hold. Each burst
    // has its own byte value, so the tail shows which of them were kept.
    for (int burst = 0; burst < 100; ++burst) queue.append(QByteArray(10'000, char(burst)));
    queue.append("end");
    EXPECT_EQ(queue.waiting(), ReceivedBytes::MaxWaiting);
    QByteArray tail;
    while (queue.waiting() > 0) tail.append(char(queue.take()));
    // The last 10,003 bytes must be the final burst and the closing word, in order: what is
    // dropped comes off the old end.
    EXPECT_TRUE(tail.endsWith(QByteArray(10'000, char(99)) + "end"));
}

TEST(ReceivedBytesTest, AQueueReadWhileItFillsHandsOutEveryByteInOrder) {
    ReceivedBytes queue;
    QByteArray sent, taken;
    // Each round puts in 64 bytes and takes out up to 60, so the backlog grows by 4 and ends at
    // 8,000. The queue is thus read and filled at the same time without running empty between
    // rounds, and the final loop drains the rest. The changing letter makes a lost or swapped
    // burst visible.
    for (int burst = 0; burst < 2000; ++burst) {
        const QByteArray bytes(64, char('a' + burst % 26));
        sent += bytes;
        queue.append(bytes);
        for (int i = 0; i < 60 && queue.waiting() > 0; ++i) taken.append(char(queue.take()));
    }
    while (queue.waiting() > 0) taken.append(char(queue.take()));
    EXPECT_EQ(taken, sent);
}

}  // namespace
