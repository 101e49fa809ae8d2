#include "serial/Rfc2217Protocol.h"

namespace Rfc2217 {

QByteArray EscapeData(QByteArrayView data) {
    QByteArray escaped;
    escaped.reserve(data.size() + 8);
    for (const char byte : data) {
        escaped.append(byte);
        if (static_cast<std::uint8_t>(byte) == IAC) escaped.append(byte);
    }
    return escaped;
}

QByteArray Negotiation(std::uint8_t verb, std::uint8_t option) {
    QByteArray bytes;
    bytes.append(char(IAC)).append(char(verb)).append(char(option));
    return bytes;
}

QByteArray ComPortCommand(std::uint8_t command, QByteArrayView value) {
    QByteArray bytes;
    bytes.append(char(IAC)).append(char(SB)).append(char(OptionComPort)).append(char(command));
    bytes.append(EscapeData(value));
    bytes.append(char(IAC)).append(char(SE));
    return bytes;
}

QByteArray BaudRateValue(std::uint32_t baud) {
    QByteArray value(4, '\0');
    for (int i = 0; i < 4; ++i) value[i] = char((baud >> (8 * (3 - i))) & 0xFF);
    return value;
}

std::uint32_t BaudRateOf(QByteArrayView value) {
    if (value.size() != 4) return 0;
    std::uint32_t baud = 0;
    for (const char byte : value) baud = (baud << 8) | static_cast<std::uint8_t>(byte);
    return baud;
}

std::vector<TelnetEvent> TelnetReader::Feed(QByteArrayView bytes) {
    std::vector<TelnetEvent> events;
    for (const char c : bytes) {
        const auto byte = static_cast<std::uint8_t>(c);
        switch (FState) {
            case State::Data:
                if (byte == IAC)
                    FState = State::Command;
                else
                    FData.append(c);
                break;
            case State::Command:
                TakeCommand(byte, events);
                break;
            case State::Option:
                FlushData(events);
                events.push_back({TelnetEvent::Kind::Negotiation, FVerb, byte, {}});
                FState = State::Data;
                break;
            case State::Sub:
                if (byte == IAC) {
                    FState = State::SubCommand;
                } else if (FSub.size() < MaxSubnegotiation + 1) {
                    FSub.append(c);
                } else {
                    FSubTooLong = true;
                }
                break;
            case State::SubCommand:
                if (byte == IAC) {
                    if (FSub.size() < MaxSubnegotiation + 1)
                        FSub.append(c);
                    else
                        FSubTooLong = true;
                    FState = State::Sub;
                } else if (byte == SE) {
                    // The first byte is the option; an empty block names none and is dropped.
                    if (!FSub.isEmpty() && !FSubTooLong) {
                        FlushData(events);
                        events.push_back({TelnetEvent::Kind::Subnegotiation, 0,
                                          static_cast<std::uint8_t>(FSub[0]), FSub.mid(1)});
                    }
                    FSub.clear();
                    FSubTooLong = false;
                    FState = State::Data;
                } else {
                    // The peer lost an SE: drop the block, take what follows as a command.
                    FSub.clear();
                    FSubTooLong = false;
                    TakeCommand(byte, events);
                }
                break;
        }
    }
    FlushData(events);
    return events;
}

void TelnetReader::TakeCommand(std::uint8_t byte, std::vector<TelnetEvent>& events) {
    switch (byte) {
        case IAC:
            FData.append(char(IAC));
            FState = State::Data;
            break;
        case WILL:
        case WONT:
        case DO:
        case DONT:
            FVerb = byte;
            FState = State::Option;
            break;
        case SB:
            FlushData(events);
            FSub.clear();
            FSubTooLong = false;
            FState = State::Sub;
            break;
        default:  // NOP, GA, a stray SE and the rest mean nothing on a COM port line
            FState = State::Data;
            break;
    }
}

void TelnetReader::FlushData(std::vector<TelnetEvent>& events) {
    if (FData.isEmpty()) return;
    events.push_back({TelnetEvent::Kind::Data, 0, 0, FData});
    FData.clear();
}

TelnetOptions::TelnetOptions(std::initializer_list<std::uint8_t> acceptLocal,
                             std::initializer_list<std::uint8_t> acceptRemote) {
    for (const std::uint8_t option : acceptLocal) FAcceptLocal[option] = true;
    for (const std::uint8_t option : acceptRemote) FAcceptRemote[option] = true;
}

QByteArray TelnetOptions::RequestLocal(std::uint8_t option) {
    if (FLocal[option] != Side::Off) return {};
    FLocal[option] = Side::Requested;
    FLocalRefused[option] = false;
    return Negotiation(WILL, option);
}

QByteArray TelnetOptions::RequestRemote(std::uint8_t option) {
    if (FRemote[option] != Side::Off) return {};
    FRemote[option] = Side::Requested;
    FRemoteRefused[option] = false;
    return Negotiation(DO, option);
}

QByteArray TelnetOptions::Receive(std::uint8_t verb, std::uint8_t option) {
    switch (verb) {
        case WILL:
            return Answer(FRemote[option], FRemoteRefused[option], FAcceptRemote[option], true, DO,
                          DONT, option);
        case WONT:
            return Answer(FRemote[option], FRemoteRefused[option], FAcceptRemote[option], false, DO,
                          DONT, option);
        case DO:
            return Answer(FLocal[option], FLocalRefused[option], FAcceptLocal[option], true, WILL,
                          WONT, option);
        case DONT:
            return Answer(FLocal[option], FLocalRefused[option], FAcceptLocal[option], false, WILL,
                          WONT, option);
        default:
            return {};
    }
}

// Answers only what changes our state, so two ends never bounce the same option back and forth.
QByteArray TelnetOptions::Answer(Side& side, bool& refused, bool accept, bool yes,
                                 std::uint8_t yesVerb, std::uint8_t noVerb, std::uint8_t option) {
    if (yes) {
        switch (side) {
            case Side::Off:
                if (!accept) return Negotiation(noVerb, option);
                side = Side::On;
                return Negotiation(yesVerb, option);
            case Side::Requested:
                side = Side::On;
                refused = false;
                return {};
            case Side::On:
                return {};
        }
    } else {
        switch (side) {
            case Side::Off:
                return {};
            case Side::Requested:
                side = Side::Off;
                refused = true;
                return {};
            case Side::On:
                side = Side::Off;
                return Negotiation(noVerb, option);
        }
    }
    return {};
}

}  // namespace Rfc2217
