#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "serial/Rfc2217Protocol.h"
#include "tests/serial/SerialTestSupport.h"

namespace {

namespace R = Rfc2217;
using Event = R::TelnetEvent;
using Kind = R::TelnetEvent::Kind;

Event Data(const QByteArray& bytes) {
    return {Kind::Data, 0, 0, bytes};
}
Event Verb(std::uint8_t verb, std::uint8_t option) {
    return {Kind::Negotiation, verb, option, {}};
}
Event Sub(std::uint8_t option, const QByteArray& bytes) {
    return {Kind::Subnegotiation, 0, option, bytes};
}

// Adjacent data events joined: how a stream is cut decides where data runs break, nothing else.
std::vector<Event> Joined(const std::vector<Event>& events) {
    std::vector<Event> joined;
    for (const Event& event : events) {
        if (event.kind == Kind::Data && !joined.empty() && joined.back().kind == Kind::Data)
            joined.back().bytes += event.bytes;
        else
            joined.push_back(event);
    }
    return joined;
}

std::string Describe(const std::vector<Event>& events) {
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

struct ReaderCase {
    const char* legend;
    QByteArray stream;
    std::vector<Event> expected;
};

void PrintTo(const ReaderCase& c, std::ostream* os) {
    *os << c.legend;
}

const std::vector<ReaderCase> ReaderCases = {
    {"plain data", "ABC", {Data("ABC")}},
    {"doubled IAC is one data byte", Bytes({'A', 255, 255, 'B'}), {Data(Bytes({'A', 255, 'B'}))}},
    {"four IAC make two", Bytes({255, 255, 255, 255}), {Data(Bytes({255, 255}))}},
    {"negotiation between data",
     Bytes({'A', 255, R::WILL, 44, 'B'}),
     {Data("A"), Verb(R::WILL, 44), Data("B")}},
    {"all four verbs",
     Bytes({255, R::WILL, 0, 255, R::WONT, 1, 255, R::DO, 3, 255, R::DONT, 24}),
     {Verb(R::WILL, 0), Verb(R::WONT, 1), Verb(R::DO, 3), Verb(R::DONT, 24)}},
    {"modem state notification",
     Bytes({255, R::SB, 44, 107, 0x30, 255, R::SE}),
     {Sub(44, Bytes({107, 0x30}))}},
    {"doubled IAC inside a subnegotiation",
     Bytes({255, R::SB, 44, 101, 0, 0, 255, 255, 255, R::SE}),
     {Sub(44, Bytes({101, 0, 0, 255}))}},
    {"NOP, GA and a stray SE are dropped",
     Bytes({'A', 255, 241, 'B', 255, 249, 255, R::SE, 'C'}),
     {Data("ABC")}},
    {"a subnegotiation without an option is dropped",
     Bytes({255, R::SB, 255, R::SE, 'A'}),
     {Data("A")}},
    {"a command inside a subnegotiation drops the block and is taken",
     Bytes({255, R::SB, 44, 107, 0x10, 255, R::DO, 0, 'A'}),
     {Verb(R::DO, 0), Data("A")}},
    {"a new subnegotiation inside one replaces it",
     Bytes({255, R::SB, 44, 107, 255, R::SB, 44, 107, 0x20, 255, R::SE}),
     {Sub(44, Bytes({107, 0x20}))}},
    {"an over-long subnegotiation is dropped whole, what follows survives",
     Bytes({255, R::SB, 44}) + QByteArray(R::TelnetReader::MaxSubnegotiation + 1, 'x') +
         Bytes({255, R::SE, 'A'}),
     {Data("A")}},
    {"the longest subnegotiation kept",
     Bytes({255, R::SB, 44}) + QByteArray(R::TelnetReader::MaxSubnegotiation, 'x') +
         Bytes({255, R::SE}),
     {Sub(44, QByteArray(R::TelnetReader::MaxSubnegotiation, 'x'))}},
    {"data, notification, escaped data, option request",
     Bytes({'A', 255, 255, 255, R::SB, 44, 107, 0x11, 255, R::SE, 255, 255, 255, R::WILL, 1, 'Z'}),
     {Data(Bytes({'A', 255})), Sub(44, Bytes({107, 0x11})), Data(Bytes({255})), Verb(R::WILL, 1),
      Data("Z")}},
};

class TelnetReaderTest : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(TelnetReaderTest, CutsTheStreamInOneRead) {
    R::TelnetReader reader;
    const auto events = reader.Feed(GetParam().stream);
    EXPECT_EQ(Joined(events), GetParam().expected) << Describe(events);
}

// The network may cut anywhere: in an IAC pair, between verb and option, inside a block.
TEST_P(TelnetReaderTest, GivesTheSameWhereverTheReadsAreCut) {
    const QByteArray& stream = GetParam().stream;
    for (qsizetype cut = 1; cut < stream.size(); ++cut) {
        R::TelnetReader reader;
        auto events = reader.Feed(stream.left(cut));
        const auto rest = reader.Feed(stream.mid(cut));
        events.insert(events.end(), rest.begin(), rest.end());
        EXPECT_EQ(Joined(events), GetParam().expected) << "cut after byte " << cut;
    }
    R::TelnetReader reader;
    std::vector<Event> events;
    for (const char byte : stream) {
        const auto some = reader.Feed(QByteArray(1, byte));
        events.insert(events.end(), some.begin(), some.end());
    }
    EXPECT_EQ(Joined(events), GetParam().expected) << "one byte per read";
}

INSTANTIATE_TEST_SUITE_P(Streams, TelnetReaderTest, ::testing::ValuesIn(ReaderCases));

TEST(TelnetReader, KeepsEveryByteValueOfEscapedData) {
    QByteArray all;
    for (int value = 0; value < 256; ++value) all.append(char(value));
    R::TelnetReader reader;
    EXPECT_EQ(Joined(reader.Feed(R::EscapeData(all))), std::vector<Event>{Data(all)});
}

TEST(Rfc2217Encoding, DoublesIacInDataAndInCommandValues) {
    EXPECT_EQ(R::EscapeData(Bytes({1, 255, 2, 255, 255})),
              Bytes({1, 255, 255, 2, 255, 255, 255, 255}));
    EXPECT_EQ(R::Negotiation(R::WILL, 44), Bytes({255, 251, 44}));
    EXPECT_EQ(R::ComPortCommand(R::Command::SetBaudRate, R::BaudRateValue(38400)),
              Bytes({255, 250, 44, 1, 0, 0, 0x96, 0x00, 255, 240}));
    EXPECT_EQ(R::ComPortCommand(R::Command::SetBaudRate, R::BaudRateValue(0x01FF02FF)),
              Bytes({255, 250, 44, 1, 0x01, 255, 255, 0x02, 255, 255, 255, 240}));
    EXPECT_EQ(R::ComPortCommand(R::Command::NotifyModemState), Bytes({255, 250, 44, 7, 255, 240}));
}

TEST(Rfc2217Encoding, ReadsBaudRatesOfFourBytesOnly) {
    EXPECT_EQ(R::BaudRateOf(R::BaudRateValue(115200)), 115200u);
    EXPECT_EQ(R::BaudRateOf(R::BaudRateValue(0xFFFFFFFF)), 0xFFFFFFFFu);
    EXPECT_EQ(R::BaudRateOf(Bytes({0, 0, 0x96})), 0u);
    EXPECT_EQ(R::BaudRateOf(Bytes({0, 0, 0x96, 0, 0})), 0u);
}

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
     Bytes({255, R::WILL, 0}),
     true,
     false,
     false},
    {"DO answering our WILL is no new request", {"L44"}, R::DO, 44, {}, true, false, false},
    {"DONT answering our WILL is a refusal", {"L44"}, R::DONT, 44, {}, false, false, true},
    {"DO for an unknown option is refused",
     {},
     R::DO,
     24,
     Bytes({255, R::WONT, 24}),
     false,
     false,
     false},
    {"WILL for an unknown option is refused",
     {},
     R::WILL,
     1,
     Bytes({255, R::DONT, 1}),
     false,
     false,
     false},
    {"WILL for an accepted option is agreed",
     {},
     R::WILL,
     0,
     Bytes({255, R::DO, 0}),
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
        const auto option = std::uint8_t(request.mid(1).toInt());
        if (request[0] == 'L')
            EXPECT_EQ(options.RequestLocal(option), Bytes({255, R::WILL, option}));
        else
            EXPECT_EQ(options.RequestRemote(option), Bytes({255, R::DO, option}));
    }
    EXPECT_EQ(options.Receive(c.verb, c.option), c.answer);
    EXPECT_EQ(options.LocalOn(c.option), c.localOn);
    EXPECT_EQ(options.RemoteOn(c.option), c.remoteOn);
    EXPECT_EQ(options.LocalRefused(c.option), c.localRefused);
    // The same word again changes nothing and is not answered a second time when it was agreed.
    if (c.localOn || c.remoteOn) {
        EXPECT_EQ(options.Receive(c.verb, c.option), QByteArray());
    }
}

INSTANTIATE_TEST_SUITE_P(Negotiation, TelnetOptionsTest, ::testing::ValuesIn(OptionCases));

TEST(TelnetOptions, TurnsAnAgreedOptionOffWhenThePeerWithdrawsIt) {
    R::TelnetOptions options({0}, {0});
    options.Receive(R::DO, 0);
    ASSERT_TRUE(options.LocalOn(0));
    EXPECT_EQ(options.Receive(R::DONT, 0), Bytes({255, R::WONT, 0}));
    EXPECT_FALSE(options.LocalOn(0));
    EXPECT_EQ(options.RequestLocal(0), Bytes({255, R::WILL, 0})) << "may be asked for again";
    EXPECT_EQ(options.RequestLocal(0), QByteArray()) << "not twice while unanswered";
}

}  // namespace
