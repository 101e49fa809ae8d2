// A received RFC 2217 Telnet stream through the reader, once whole and once in bursts whose
// length the first byte of each burst chooses: however the network cuts the stream, the reader
// must take the same data, negotiations and subnegotiations out of it, keep no subnegotiation
// longer than its bound, and give no empty data.
#include <cstdint>
#include <vector>

#include "fuzz/FuzzFrames.h"
#include "serial/Rfc2217Protocol.h"

using namespace korvalen;
using Rfc2217::TelnetEvent;

namespace {

// Data events run together: how the stream was cut may only move the data's boundaries.
void add(std::vector<TelnetEvent>& all, std::vector<TelnetEvent> events) {
    for (TelnetEvent& event : events) {
        if (event.kind == TelnetEvent::Kind::Data && event.bytes.isEmpty())
            fuzz::fail("empty data taken");
        if (event.kind == TelnetEvent::Kind::Subnegotiation &&
            event.bytes.size() > Rfc2217::TelnetReader::MaxSubnegotiation)
            fuzz::fail("a subnegotiation over its bound was kept");
        if (event.kind == TelnetEvent::Kind::Data && !all.empty() &&
            all.back().kind == TelnetEvent::Kind::Data)
            all.back().bytes += event.bytes;
        else
            all.push_back(std::move(event));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView stream(reinterpret_cast<const char*>(data), qsizetype(size));

    Rfc2217::TelnetReader whole;
    std::vector<TelnetEvent> wholeEvents;
    add(wholeEvents, whole.feed(stream));

    Rfc2217::TelnetReader split;
    std::vector<TelnetEvent> splitEvents;
    qsizetype given = 0;
    while (given < stream.size()) {
        const qsizetype burst =
            std::min<qsizetype>(stream.size() - given, 1 + std::uint8_t(stream[given]) % 16);
        add(splitEvents, split.feed(stream.sliced(given, burst)));
        given += burst;
    }
    if (wholeEvents != splitEvents) fuzz::fail("the cut of the stream changed what was taken");

    qsizetype dataBytes = 0;
    for (const TelnetEvent& event : wholeEvents)
        if (event.kind == TelnetEvent::Kind::Data) dataBytes += event.bytes.size();
    if (dataBytes > stream.size()) fuzz::fail("more data taken than received");
    return 0;
}
