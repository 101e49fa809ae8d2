#include "serial/Rfc2217Protocol.h"

namespace korvalen {

namespace Rfc2217 {

QByteArray escapeData(QByteArrayView data) {
    QByteArray escaped;
    escaped.reserve(data.size() + 8);
    for (const char byte : data) {
        escaped.append(byte);
        if (static_cast<std::uint8_t>(byte) == IAC) escaped.append(byte);
    }
    return escaped;
}

QByteArray negotiation(std::uint8_t verb, std::uint8_t option) {
    QByteArray bytes;
    bytes.append(char(IAC)).append(char(verb)).append(char(option));
    return bytes;
}

QByteArray comPortCommand(std::uint8_t command, QByteArrayView value) {
    QByteArray bytes;
    bytes.append(char(IAC)).append(char(SB)).append(char(OptionComPort)).append(char(command));
    bytes.append(escapeData(value));
    bytes.append(char(IAC)).append(char(SE));
    return bytes;
}

QByteArray baudRateValue(std::uint32_t baud) {
    QByteArray value(4, '\0');
    for (int i = 0; i < 4; ++i) value[i] = char((baud >> (8 * (3 - i))) & 0xFF);
    return value;
}

std::uint32_t baudRateOf(QByteArrayView value) {
    if (value.size() != 4) return 0;
    std::uint32_t baud = 0;
    for (const char byte : value) baud = (baud << 8) | static_cast<std::uint8_t>(byte);
    return baud;
}

std::vector<TelnetEvent> TelnetReader::feed(QByteArrayView bytes) {
    std::vector<TelnetEvent> events;
    for (const char c : bytes) {
        const auto byte = static_cast<std::uint8_t>(c);
        switch (state_) {
            case State::Data:
                if (byte == IAC)
                    state_ = State::Command;
                else
                    data_.append(c);
                break;
            case State::Command:
                takeCommand(byte, events);
                break;
            case State::Option:
                flushData(events);
                events.push_back({TelnetEvent::Kind::Negotiation, verb_, byte, {}});
                state_ = State::Data;
                break;
            case State::Sub:
                if (byte == IAC) {
                    state_ = State::SubCommand;
                } else if (sub_.size() < MaxSubnegotiation + 1) {
                    sub_.append(c);
                } else {
                    subTooLong_ = true;
                }
                break;
            case State::SubCommand:
                if (byte == IAC) {
                    if (sub_.size() < MaxSubnegotiation + 1)
                        sub_.append(c);
                    else
                        subTooLong_ = true;
                    state_ = State::Sub;
                } else if (byte == SE) {
                    // The first byte is the option; an empty block names none and is dropped.
                    if (!sub_.isEmpty() && !subTooLong_) {
                        flushData(events);
                        events.push_back({TelnetEvent::Kind::Subnegotiation, 0,
                                          static_cast<std::uint8_t>(sub_[0]), sub_.mid(1)});
                    }
                    sub_.clear();
                    subTooLong_ = false;
                    state_ = State::Data;
                } else {
                    // The peer lost an SE: drop the block, take what follows as a command.
                    sub_.clear();
                    subTooLong_ = false;
                    takeCommand(byte, events);
                }
                break;
        }
    }
    flushData(events);
    return events;
}

void TelnetReader::takeCommand(std::uint8_t byte, std::vector<TelnetEvent>& events) {
    switch (byte) {
        case IAC:
            data_.append(char(IAC));
            state_ = State::Data;
            break;
        case WILL:
        case WONT:
        case DO:
        case DONT:
            verb_ = byte;
            state_ = State::Option;
            break;
        case SB:
            flushData(events);
            sub_.clear();
            subTooLong_ = false;
            state_ = State::Sub;
            break;
        default:  // NOP, GA, a stray SE and the rest mean nothing on a COM port line
            state_ = State::Data;
            break;
    }
}

void TelnetReader::flushData(std::vector<TelnetEvent>& events) {
    if (data_.isEmpty()) return;
    events.push_back({TelnetEvent::Kind::Data, 0, 0, data_});
    data_.clear();
}

TelnetOptions::TelnetOptions(std::initializer_list<std::uint8_t> acceptLocal,
                             std::initializer_list<std::uint8_t> acceptRemote) {
    for (const std::uint8_t option : acceptLocal) acceptLocal_[option] = true;
    for (const std::uint8_t option : acceptRemote) acceptRemote_[option] = true;
}

QByteArray TelnetOptions::requestLocal(std::uint8_t option) {
    if (local_[option] != Side::Off) return {};
    local_[option] = Side::Requested;
    localRefused_[option] = false;
    return negotiation(WILL, option);
}

QByteArray TelnetOptions::requestRemote(std::uint8_t option) {
    if (remote_[option] != Side::Off) return {};
    remote_[option] = Side::Requested;
    remoteRefused_[option] = false;
    return negotiation(DO, option);
}

QByteArray TelnetOptions::receive(std::uint8_t verb, std::uint8_t option) {
    switch (verb) {
        case WILL:
            return answer(remote_[option], remoteRefused_[option], acceptRemote_[option], true, DO,
                          DONT, option);
        case WONT:
            return answer(remote_[option], remoteRefused_[option], acceptRemote_[option], false, DO,
                          DONT, option);
        case DO:
            return answer(local_[option], localRefused_[option], acceptLocal_[option], true, WILL,
                          WONT, option);
        case DONT:
            return answer(local_[option], localRefused_[option], acceptLocal_[option], false, WILL,
                          WONT, option);
        default:
            return {};
    }
}

// Answers only what changes our state, so two ends never bounce the same option back and forth.
QByteArray TelnetOptions::answer(Side& side, bool& refused, bool accept, bool yes,
                                 std::uint8_t yesVerb, std::uint8_t noVerb, std::uint8_t option) {
    if (yes) {
        switch (side) {
            case Side::Off:
                if (!accept) return negotiation(noVerb, option);
                side = Side::On;
                return negotiation(yesVerb, option);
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
                return negotiation(noVerb, option);
        }
    }
    return {};
}

}  // namespace Rfc2217

}  // namespace korvalen
