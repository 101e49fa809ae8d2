#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace korvalen {

// Telnet framing and the COM port option (RFC 854, RFC 2217), shared by our client line and the
// emulator's server. Both ends speak the same framing; only their choices differ.
namespace Rfc2217 {

// Telnet command bytes.
inline constexpr std::uint8_t IAC = 255;
inline constexpr std::uint8_t DONT = 254;
inline constexpr std::uint8_t DO = 253;
inline constexpr std::uint8_t WONT = 252;
inline constexpr std::uint8_t WILL = 251;
inline constexpr std::uint8_t SB = 250;
inline constexpr std::uint8_t SE = 240;

// Telnet options.
inline constexpr std::uint8_t OptionBinary = 0;
inline constexpr std::uint8_t OptionEcho = 1;
inline constexpr std::uint8_t OptionSuppressGoAhead = 3;
inline constexpr std::uint8_t OptionComPort = 44;

// COM port option commands as the client sends them; the server answers with the same code
// plus ServerReply.
enum class Command : std::uint8_t {
    SetBaudRate = 1,
    SetDataSize = 2,
    SetParity = 3,
    SetStopSize = 4,
    SetControl = 5,
    NotifyLineState = 6,
    NotifyModemState = 7,
    FlowControlSuspend = 8,
    FlowControlResume = 9,
    SetLineStateMask = 10,
    SetModemStateMask = 11,
    PurgeData = 12,
};
inline constexpr std::uint8_t ServerReply = 100;

// Values of SET-PARITY and SET-STOPSIZE.
inline constexpr std::uint8_t ParityNone = 1;
inline constexpr std::uint8_t ParityOdd = 2;
inline constexpr std::uint8_t ParityEven = 3;
inline constexpr std::uint8_t StopSizeOne = 1;
inline constexpr std::uint8_t StopSizeTwo = 2;

// Values of SET-CONTROL.
inline constexpr std::uint8_t ControlNoFlowControl = 1;
inline constexpr std::uint8_t ControlDtrOn = 8;
inline constexpr std::uint8_t ControlDtrOff = 9;
inline constexpr std::uint8_t ControlRtsOn = 11;
inline constexpr std::uint8_t ControlRtsOff = 12;

// Bits of NOTIFY-MODEMSTATE and SET-MODEMSTATE-MASK.
inline constexpr std::uint8_t ModemDeltaCts = 0x01;
inline constexpr std::uint8_t ModemDeltaDsr = 0x02;
inline constexpr std::uint8_t ModemCts = 0x10;
inline constexpr std::uint8_t ModemDsr = 0x20;

// Data with every 0xFF doubled, as it must travel.
QByteArray escapeData(QByteArrayView data);
// IAC verb option.
QByteArray negotiation(std::uint8_t verb, std::uint8_t option);
// IAC SB COM-PORT-OPTION command value IAC SE, with 0xFF in the value doubled.
QByteArray comPortCommand(std::uint8_t command, QByteArrayView value = {});
inline QByteArray comPortCommand(Command command, QByteArrayView value = {}) {
    return comPortCommand(static_cast<std::uint8_t>(command), value);
}
// A baud rate as SET-BAUDRATE carries it: four bytes, most significant first.
QByteArray baudRateValue(std::uint32_t baud);
// The baud rate of a SET-BAUDRATE value; 0 when the value is not four bytes long.
std::uint32_t baudRateOf(QByteArrayView value);

// One thing taken from the received stream.
struct TelnetEvent {
    enum class Kind { Data, Negotiation, Subnegotiation };
    Kind kind = Kind::Data;
    std::uint8_t verb = 0;    // Negotiation: WILL, WONT, DO or DONT
    std::uint8_t option = 0;  // Negotiation and Subnegotiation
    QByteArray bytes;         // Data: undoubled bytes; Subnegotiation: what follows the option

    friend bool operator==(const TelnetEvent&, const TelnetEvent&) = default;
};

// What a TelnetReader takes out of the stream, handed over as it is cut. The views point into the
// bytes being fed (or the reader's own small buffers) and last only for the call.
class TelnetSink {
  public:
    // Undoubled data; one run of data may come in several calls.
    virtual void data(QByteArrayView bytes) = 0;
    // WILL, WONT, DO or DONT with its option.
    virtual void negotiation(std::uint8_t verb, std::uint8_t option) = 0;
    // A whole subnegotiation: its option and what follows it, undoubled.
    virtual void subnegotiation(std::uint8_t option, QByteArrayView bytes) = 0;

  protected:
    ~TelnetSink() = default;
};

// Cuts a received Telnet stream into data, negotiations and subnegotiations.
// What arrives: data with 0xFF doubled, mixed with IAC commands and IAC SB ... IAC SE blocks, cut
// anywhere by the network, so every state carries over to the next read.
// What we keep: the data undoubled, each negotiation, each whole subnegotiation, in order. Only a
// subnegotiation is held between bytes (at most MaxSubnegotiation of it): data goes to the sink
// straight from the bytes fed, so however much arrives, the reader holds no more.
// What we drop: other commands (NOP, GA, a stray SE), a subnegotiation longer than
// MaxSubnegotiation, and one that a command other than IAC IAC or IAC SE interrupts; the
// interrupting command itself is still taken.
class TelnetReader {
  public:
    static constexpr int MaxSubnegotiation = 64;

    void feed(QByteArrayView bytes, TelnetSink& sink);
    // The same as events, adjacent data joined; for callers that take little at a time.
    std::vector<TelnetEvent> feed(QByteArrayView bytes);

  private:
    enum class State { Data, Command, Option, Sub, SubCommand };

    void takeCommand(std::uint8_t byte, TelnetSink& sink);
    void keepInSub(char byte);

    State state_ = State::Data;
    std::uint8_t verb_ = 0;
    // The option and at most MaxSubnegotiation bytes after it; one more byte makes it too long.
    std::array<char, 1 + MaxSubnegotiation> sub_{};
    qsizetype subLength_ = 0;
    bool subTooLong_ = false;
};

// One end's bookkeeping of Telnet option negotiation (RFC 1143 without the queue): which
// options are on at each end, which of our requests wait for an answer, what we must answer.
// "Local" is this end (WILL/WONT from us, DO/DONT from the peer); "remote" is the peer's end.
class TelnetOptions {
  public:
    // Options this end agrees to turn on when the peer asks; any other request is refused.
    TelnetOptions(std::initializer_list<std::uint8_t> acceptLocal,
                  std::initializer_list<std::uint8_t> acceptRemote);

    // Asks to turn an option on at this end (WILL) or at the peer (DO); the bytes to send, empty
    // when it is on or asked for already.
    QByteArray requestLocal(std::uint8_t option);
    QByteArray requestRemote(std::uint8_t option);

    // Takes a received WILL, WONT, DO or DONT; returns the answer owed (often none).
    QByteArray receive(std::uint8_t verb, std::uint8_t option);

    bool localOn(std::uint8_t option) const { return local_[option] == Side::On; }
    bool remoteOn(std::uint8_t option) const { return remote_[option] == Side::On; }
    // The peer said no to our request for this option.
    bool localRefused(std::uint8_t option) const { return localRefused_[option]; }
    bool remoteRefused(std::uint8_t option) const { return remoteRefused_[option]; }

  private:
    enum class Side : std::uint8_t { Off, Requested, On };

    static QByteArray answer(Side& side, bool& refused, bool accept, bool yes, std::uint8_t yesVerb,
                             std::uint8_t noVerb, std::uint8_t option);

    std::array<Side, 256> local_{};
    std::array<Side, 256> remote_{};
    std::array<bool, 256> acceptLocal_{};
    std::array<bool, 256> acceptRemote_{};
    std::array<bool, 256> localRefused_{};
    std::array<bool, 256> remoteRefused_{};
};

}  // namespace Rfc2217

}  // namespace korvalen
