// Writes the starting inputs of every fuzz target: the frames a read sends and the emulator's
// answers to them. Run with the corpus folder
// (fuzz/corpus) to write fuzz/corpus/<target>/<name>; the files are committed.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdio>

#include "emulator/CasioEmulator.h"
#include "fuzz/FuzzFrames.h"
#include "serial/Rfc2217Protocol.h"
#include "tests/emulator/HostFrames.h"

using namespace korvalen;
using namespace korvalen::emu;

namespace {

QString corpusRoot;
int written = 0;

// Puts one input at corpusRoot/target/name, replacing a file of that name. The target's folder is
// made first, parents included, because open does not create folders.
void write(const char* target, const char* name, const QByteArray& bytes) {
    const QDir folder(corpusRoot + "/" + target);
    folder.mkpath(".");
    QFile file(folder.filePath(name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
    ++written;
}

// Makes a fresh engine. The loaded memory is dereferenced without a test, so fixture must be a
// name that loadBuiltIn knows; the callers here pass fp500-small or fp700-small.
CasioEmulator engine(const char* fixture) {
    return CasioEmulator(*FiscalMemory::loadBuiltIn(fixture));
}

// Works on its own copy, so the caller's frame stays good. XOR with a non-zero value changes the
// last byte whatever it was: 00 becomes 5A, 5A becomes 00. The frame must not be empty, as back()
// needs a byte.
QByteArray spoiled(QByteArray frame) {
    frame.back() = char(frame.back() ^ 0x5A);
    return frame;
}

// Host frames of a whole block read, and the engine's answers to them, as a line carries them.
struct Read {
    std::vector<QByteArray> sent;
    QByteArray received;
    // One entry for each poll answer before the one that ends the loop; the data of the other
    // answers is only in received.
    std::vector<QByteArray> pollData;
};

// Runs one block read against the engine: opening, the command with an "r" before it, polls until
// the end mark, closing. The frames are numbered on from 1, so the opening is 1, the command 2 and
// the first poll 3; a read with three data blocks sends polls 3 to 6 and closes with 7.
Read blockRead(CasioEmulator& printer, const QByteArray& command, const QByteArray& data) {
    Read read;
    int sequence = 1;
    auto exchange = [&](const QByteArray& frame) {
        read.sent.push_back(frame);
        const QByteArray answer = host::exchange(printer, frame);
        read.received += answer;
        return answer;
    };
    exchange(host::build({}, {}, {}, sequence++).bytes);
    exchange(host::build(host::Command, "r" + command, data, sequence++).bytes);
    for (;;) {
        const QByteArray reply = exchange(host::build(host::Poll, {}, {}, sequence++).bytes);
        // The length is tested first, because a shorter answer has no byte at the place of the end
        // mark. Such an answer ends the loop as well, and the closing frame is still sent.
        if (reply.size() <= PollEndMarkIndex || pollAnswerEnds(reply)) break;
        read.pollData.push_back(pollAnswerData(reply));
    }
    // The length 2 is given because the text holds a zero byte, at which a plain literal would
    // stop.
    exchange(host::build(host::Closing, QByteArray("r\0", 2), {}, sequence++).bytes);
    return read;
}

// The answer text of a single-frame command, as the status evaluation leaves it.
QByteArray answerText(CasioEmulator& printer, const QByteArray& command) {
    // S and K answers are passed on whole; the others lose their first three bytes, and a text of
    // three bytes or fewer becomes empty.
    const QByteArray text = host::singleCommand(printer, command);
    return command == "S" || command == "K" ? text : text.mid(3);
}

void receivePath() {
    // A good frame followed by a damaged one in one burst: the damaged one is not the answer.
    write("fuzz_receive_path", "good-then-damaged",
          fuzz::printerFrame({}) + spoiled(fuzz::printerFrame(QByteArray("\x04\x00", 2))));
    CasioEmulator printer = engine("fp500-small");
    const Read z = blockRead(printer, "I", "00010003");
    write("fuzz_receive_path", "z-read-answers", z.received);
    write("fuzz_receive_path", "noise-then-answers",
          QByteArray("\x13\xAA\x00\xFD", 4) + z.received);
    CasioEmulator swapped = engine("fp700-small");
    swapped.setHeaderOrder(HeaderOrder::AAFD22);
    write("fuzz_receive_path", "sent-order-answers", blockRead(swapped, "N", {}).received);
    // The opening answer is taken out before the status frame goes in; otherwise the takeOutput
    // below would give both together.
    printer.receive(host::build({}, {}, {}, 1).bytes);
    const QByteArray opening = printer.takeOutput();
    printer.receive(host::build(host::Single, "wS", {}, 2).bytes);
    // The damaged copy comes before the good answer, and the stream ends in the first four bytes
    // of the opening answer, too few for a frame.
    write("fuzz_receive_path", "status-answer-damaged-then-good",
          spoiled(printer.lastAnswer()) + printer.takeOutput() + opening.left(4));
}

void answerDecoding() {
    for (const char* fixture : {"fp500-small", "fp700-small"}) {
        CasioEmulator printer = engine(fixture);
        const char family = fixture == QByteArray("fp700-small") ? 1 : 0;
        auto text = [](const QByteArray& bytes) {
            return char(0) + fuzz::lengthPrefixed(bytes, true);
        };
        auto seed = [&](char operation, const char* name, const QByteArray& records) {
            QByteArray input;
            input += operation;
            input += family;
            input += char(1);  // from Z
            input += char(2);  // range width
            write("fuzz_answer_decoding", (QByteArray(fixture) + "-" + name).constData(),
                  input + records);
        };
        // Only the first block is used. A read that ends at once gives an empty text instead of
        // front() on an empty vector, which is undefined.
        const std::vector<QByteArray> lastZBlocks = blockRead(printer, "I", "00010001").pollData;
        const QByteArray lastZ = lastZBlocks.empty() ? QByteArray() : lastZBlocks.front();
        seed(0, "status",
             text(answerText(printer, "S")) + text(lastZ) + text(answerText(printer, "X0001")));
        seed(1, "serial", text(answerText(printer, "K")));
        seed(2, "z-record", text(lastZ));
        QByteArray range;
        for (const QByteArray& block : blockRead(printer, "I", "00010003").pollData) range += block;
        seed(3, "z-records", text(range));
        QByteArray headers;
        for (const QByteArray& block : blockRead(printer, "L", {}).pollData) headers += block;
        seed(4, "header-changes", text(headers));
        seed(7, "header-lines", text(headers));
        QByteArray faults;
        for (const QByteArray& block : blockRead(printer, "N", {}).pollData) faults += block;
        seed(5, "faults", text(faults));
        seed(6, "signature", text(answerText(printer, "X0001")));
        seed(8, "reset-status", text(answerText(printer, "S")));
        // The answer to the opening frame is thrown away, so that the seed holds the answer to wF
        // alone.
        printer.receive(host::build({}, {}, {}, 1).bytes);
        printer.takeOutput();
        printer.receive(host::build(host::Single, "wF", "001", 2).bytes);
        seed(9, "function-answer-frame",
             text({}) + fuzz::lengthPrefixed(printer.takeOutput(), true));
    }
}

void blockReads() {
    struct Case {
        const char* fixture;
        // Also the index into commands below and the first byte of the input written.
        char command;  // 0 I, 1 L, 2 N
        QByteArray name;
    };
    for (const Case& c :
         {Case{"fp500-small", 0, "z-range"}, Case{"fp700-small", 0, "z-range-fp700"},
          Case{"fp500-small", 1, "header-changes"}, Case{"fp700-small", 2, "faults"}}) {
        CasioEmulator printer = engine(c.fixture);
        printer.setReadChunkSize(64);
        static const char* const commands[] = {"I", "L", "N"};
        const Read read = blockRead(printer, commands[int(c.command)],
                                    c.command == 0 ? QByteArray("00010003") : QByteArray());
        // One answer of the script: a flags byte, then the data behind its length. Here 0 is a
        // plain answer, 1 with no data the end mark, 2 a damaged answer and 4 a lost one.
        auto answer = [](char flags, const QByteArray& data) {
            return QByteArray(1, flags) + fuzz::lengthPrefixed(data);
        };
        // Opening and block command, the polls, the end mark, the closing.
        QByteArray clean(1, c.command), rough(1, c.command);
        clean += answer(0, {}) + answer(0, {});
        rough += answer(0, {}) + answer(2, {}) + answer(0, {});  // the command answer damaged once
        bool first = true;
        // With three blocks, clean ends up with 2 + 3 + 2 = 7 answers, and rough with 3 + (1 + 2 +
        // 2) + 2 = 10.
        for (const QByteArray& data : read.pollData) {
            clean += answer(0, data);
            // The first block split in two bursts behind line noise, then lost once.
            rough += first ? answer(8 | 16, data) : answer(4, data) + answer(0, data);
            first = false;
        }
        clean += answer(1, {}) + answer(0, {});
        rough += answer(1, {}) + answer(0, {});
        write("fuzz_block_read", c.name.constData(), clean);
        write("fuzz_block_read", (c.name + "-retries").constData(), rough);
    }
    write("fuzz_block_read", "short-poll-answer", QByteArray("\x00\x00\x00\x00\x00\x20\x00", 7));
}

void telnetReader() {
    namespace R = Rfc2217;
    CasioEmulator printer = engine("fp500-small");
    const Read read = blockRead(printer, "I", "00010003");
    const QByteArray opening = R::negotiation(R::WILL, R::OptionComPort) +
                               R::negotiation(R::DO, R::OptionBinary) +
                               R::negotiation(R::WILL, R::OptionSuppressGoAhead);
    const QByteArray modem = R::comPortCommand(std::uint8_t(R::ServerReply + 7),
                                               QByteArray(1, char(R::ModemCts | R::ModemDsr)));
    write("fuzz_telnet_reader", "negotiation-and-answers",
          opening + modem + R::escapeData(read.received));
    // FF is the Telnet escape byte, so the two FF at the start of the data have to be doubled to
    // arrive as data.
    write("fuzz_telnet_reader", "baud-rate-reply",
          R::comPortCommand(std::uint8_t(R::ServerReply + 1), R::baudRateValue(38400)) +
              R::escapeData(QByteArray("\xFF\xFF\xAA\x22\xFD", 5)));
    write(
        "fuzz_telnet_reader", "interrupted-subnegotiation",
        QByteArray("\xFF\xFA\x2C\x07\x30\xFF\xFB\x00", 8) + R::escapeData(read.received.left(40)));
}

void emulatorEngine() {
    for (const char* fixture : {"fp500-small", "fp700-small"}) {
        CasioEmulator printer = engine(fixture);
        const Read read = blockRead(printer, "I", "00010003");
        // Bit 0 is set for fp700 only, and 32 stands from bit 2 up: fp500 gets 128, fp700 gets
        // 129.
        const char setup =
            fixture == QByteArray("fp700-small") ? char(1 | (32 << 2)) : char(32 << 2);
        QByteArray input(1, setup);
        // mid(5) takes off the start byte, two header bytes and two length bytes, chopped(1) the
        // last byte: of a 12-byte frame 6 bytes stay.
        for (const QByteArray& frame : read.sent)
            input += char(1) + fuzz::lengthPrefixed(frame.mid(5).chopped(1));
        write("fuzz_emulator", (QByteArray(fixture) + "-z-read").constData(), input);
    }
    QByteArray status(1, char(0));
    status += char(1) + fuzz::lengthPrefixed(host::build({}, {}, {}, 1).bytes.mid(5).chopped(1));
    // Both pieces are cut at byte 7 from the same frame, built twice with sequence 2, so they join
    // without gap or overlap.
    status += char(0) + fuzz::lengthPrefixed(host::build(host::Single, "wS", {}, 2).bytes.left(7));
    status += char(0) + fuzz::lengthPrefixed(host::build(host::Single, "wS", {}, 2).bytes.mid(7));
    status += char(3) + fuzz::lengthPrefixed({});
    write("fuzz_emulator", "status-in-pieces", status);
    QByteArray sign(1, char(0));
    int sequence = 1;
    sign +=
        char(1) + fuzz::lengthPrefixed(host::build({}, {}, {}, sequence++).bytes.mid(5).chopped(1));
    sign +=
        char(1) + fuzz::lengthPrefixed(
                      host::build(host::Command, "wH1", {}, sequence++).bytes.mid(5).chopped(1));
    sign += char(1) + fuzz::lengthPrefixed(
                          host::build(host::FirstBlock, "w" + QByteArray(64, 'D'), {}, sequence++)
                              .bytes.mid(5)
                              .chopped(1));
    write("fuzz_emulator", "block-write-start", sign);
}

}  // namespace

// Returns 2 for a wrong call. corpusRoot has to be set before the five writers run, as they all go
// through write.
int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_make_corpus CORPUS-FOLDER\n");
        return 2;
    }
    corpusRoot = QString::fromLocal8Bit(argv[1]);
    receivePath();
    answerDecoding();
    blockReads();
    telnetReader();
    emulatorEngine();
    std::printf("%d corpus files written to %s\n", written, argv[1]);
    return 0;
}
