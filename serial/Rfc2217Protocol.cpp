/*
 * Builds and parses the byte stream that carries a serial line over Telnet. The outgoing helpers
 * return complete frames ready to write, doubling 0xFF wherever payload could be mistaken for a
 * command. Incoming bytes go through TelnetReader, a state machine that resumes where the previous
 * feed stopped and calls the sink in stream order. TelnetOptions keeps separate state for each end
 * of the connection: its request methods mark an option as pending, and receive() settles it and
 * returns the reply to send, if one is due. Neither class does any I/O, so the caller must send
 * the bytes they return.
 */
#include "serial/Rfc2217Protocol.h"

#include <cstring>
#include <utility>

namespace korvalen {

namespace Rfc2217 {

QByteArray escapeData(QByteArrayView data) {
    QByteArray escaped;
    // The extra 8 bytes leave room for a few doubled bytes without reallocating; data with more of
    // them just makes the array grow.
    escaped.reserve(data.size() + 8);
    for (const char byte : data) {
        escaped.append(byte);
        // The cast matters where char is signed: 0xFF would then compare as -1 and never equal
        // 255.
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
    // Only the value is escaped; the command byte goes out as it is, so it must not be 255.
    bytes.append(escapeData(value));
    bytes.append(char(IAC)).append(char(SE));
    return bytes;
}

QByteArray baudRateValue(std::uint32_t baud) {
    QByteArray value(4, '\0');
    // For example 9600 is 0x2580 and becomes 00 00 25 80.
    for (int i = 0; i < 4; ++i) value[i] = char((baud >> (8 * (3 - i))) & 0xFF);
    return value;
}

std::uint32_t baudRateOf(QByteArrayView value) {
    if (value.size() != 4) return 0;
    std::uint32_t baud = 0;
    // Without the cast a signed 0x80 would sign-extend and overwrite the higher bytes already
    // gathered.
    for (const char byte : value) baud = (baud << 8) | static_cast<std::uint8_t>(byte);
    return baud;
}

void TelnetReader::feed(QByteArrayView bytes, TelnetSink& sink) {
    const qsizetype size = bytes.size();
    qsizetype at = 0;
    while (at < size) {
        if (state_ == State::Data) {
            // A run of data up to the next IAC goes to the sink in one piece, uncopied.
            const char* begin = bytes.data() + at;
            const void* found = std::memchr(begin, IAC, std::size_t(size - at));
            const qsizetype run = found ? static_cast<const char*>(found) - begin : size - at;
            // The run is empty when an IAC comes first, and the sink is not called for it.
            if (run > 0) sink.data(QByteArrayView(begin, run));
            at += run;
            if (found) {
                state_ = State::Command;
                ++at;
            }
            continue;
        }
        const char c = bytes[at++];
        const auto byte = static_cast<std::uint8_t>(c);
        switch (state_) {
            case State::Data:
                break;  // taken above
            case State::Command:
                takeCommand(byte, sink);
                break;
            case State::Option:
                // The state is set before the sink is called, so the reader is already back in
                // step for the next byte.
                state_ = State::Data;
                sink.negotiation(verb_, byte);
                break;
            case State::Sub:
                if (byte == IAC)
                    state_ = State::SubCommand;
                else
                    keepInSub(c);
                break;
            case State::SubCommand:
                if (byte == IAC) {
                    // A doubled IAC inside a block is kept as a single byte and counts once
                    // towards the limit.
                    keepInSub(c);
                    state_ = State::Sub;
                } else if (byte == SE) {
                    state_ = State::Data;
                    // The first byte is the option; an empty block names none and is dropped.
                    const qsizetype length = std::exchange(subLength_, 0);
                    const bool tooLong = std::exchange(subTooLong_, false);
                    // For example IAC SB 44 107 48 IAC SE leaves a length of 3: the sink gets
                    // option 44 and a view of the two bytes 107 and 48.
                    if (length > 0 && !tooLong)
                        sink.subnegotiation(static_cast<std::uint8_t>(sub_[0]),
                                            QByteArrayView(sub_.data() + 1, length - 1));
                } else {
                    // The peer lost an SE: drop the block, take what follows as a command.
                    subLength_ = 0;
                    subTooLong_ = false;
                    // For example, in IAC SB 44 1 IAC WILL 0 the block is lost, but WILL 0 still
                    // reaches the sink as a negotiation.
                    takeCommand(byte, sink);
                }
                break;
        }
    }
}

std::vector<TelnetEvent> TelnetReader::feed(QByteArrayView bytes) {
    struct Collect final : TelnetSink {
        std::vector<TelnetEvent> events;
        void data(QByteArrayView bytes) override {
            // An escaped 0xFF splits data into several sink calls: 'A' IAC IAC 'B' arrives as
            // three and is joined here into one event.
            if (!events.empty() && events.back().kind == TelnetEvent::Kind::Data)
                events.back().bytes.append(bytes);
            else
                events.push_back({TelnetEvent::Kind::Data, 0, 0, bytes.toByteArray()});
        }
        void negotiation(std::uint8_t verb, std::uint8_t option) override {
            events.push_back({TelnetEvent::Kind::Negotiation, verb, option, {}});
        }
        void subnegotiation(std::uint8_t option, QByteArrayView bytes) override {
            events.push_back({TelnetEvent::Kind::Subnegotiation, 0, option, bytes.toByteArray()});
        }
    } collect;
    feed(bytes, collect);
    // A member of a local is not moved implicitly on return, so without std::move the vector would
    // be copied.
    return std::move(collect.events);
}

void TelnetReader::keepInSub(char byte) {
    // The array holds 65 bytes, so the 66th only sets the flag; the rest of the block is still
    // consumed up to its SE and not mistaken for data.
    if (subLength_ < qsizetype(sub_.size()))
        sub_[std::size_t(subLength_++)] = byte;
    else
        subTooLong_ = true;
}

void TelnetReader::takeCommand(std::uint8_t byte, TelnetSink& sink) {
    static constexpr char DoubledIac = char(IAC);
    switch (byte) {
        // Reached only from the Command state, since SubCommand handles a doubled IAC itself.
        case IAC:
            state_ = State::Data;
            sink.data(QByteArrayView(&DoubledIac, 1));
            break;
        case WILL:
        case WONT:
        case DO:
        case DONT:
            // Kept in a member because the option byte may arrive only with the next feed.
            verb_ = byte;
            state_ = State::Option;
            break;
        case SB:
            subLength_ = 0;
            subTooLong_ = false;
            state_ = State::Sub;
            break;
        default:  // NOP, GA, a stray SE and the rest mean nothing on a COM port line
            state_ = State::Data;
            break;
    }
}

TelnetOptions::TelnetOptions(std::initializer_list<std::uint8_t> acceptLocal,
                             std::initializer_list<std::uint8_t> acceptRemote) {
    // The tables have an entry for each byte value, so no option received needs a range check.
    for (const std::uint8_t option : acceptLocal) acceptLocal_[option] = true;
    for (const std::uint8_t option : acceptRemote) acceptRemote_[option] = true;
}

QByteArray TelnetOptions::requestLocal(std::uint8_t option) {
    if (local_[option] != Side::Off) return {};
    local_[option] = Side::Requested;
    // Clears an earlier refusal, so that localRefused() speaks of this request alone.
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
            // WILL and WONT concern the peer's end and are answered with DO or DONT; DO and DONT
            // concern ours and are answered with WILL or WONT.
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
                // The side stays Off, so a repeated request is refused again each time; the
                // refused flag is left alone because it records only the peer's answers to us.
                if (!accept) return negotiation(noVerb, option);
                side = Side::On;
                return negotiation(yesVerb, option);
            case Side::Requested:
                // This yes settles our own request, so replying would start another exchange. For
                // example, after we send WILL 44, a DO 44 turns the option on and returns nothing.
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
                // Turning off an option that was on is acknowledged once; a repeat finds the side
                // Off and gets no reply. The refused flag is not set here.
                return negotiation(noVerb, option);
        }
    }
    return {};
}

}  // namespace Rfc2217

}  // namespace korvalen
