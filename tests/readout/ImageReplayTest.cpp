/*
 * Replays recorded reads of a fiscal memory from image fixtures, as loaded or altered in memory.
 * The table cases each spoil a good fixture and expect the refusal of `imageBoundsProblem` to come
 * back as the replay's failure, while both fixtures as loaded must pass and replay to the end. The
 * clock and stop tests call `replayImageReadOn` with a tick source of their own, which lets them
 * count the waits and place a stop request at a chosen idle pass.
 */
#include <gtest/gtest.h>

#include <functional>

#include "casio/CasioDriver.h"
#include "clock/JumpingTickSource.h"
#include "clock/TickTimer.h"
#include "common/StopRequest.h"
#include "image/FiscalMemoryImage.h"
#include "image/ImageBounds.h"
#include "link/LinkFrame.h"
#include "readout/ImageReplay.h"
#include "tests/support/KeepingError.h"

using namespace korvalen;

// The replay of a fiscal memory image: refused when the image holds more than a read can make,
// and run on a clock that jumps, so that its waits cost no real time.

namespace {

// The macro must be a string literal, since it is joined to the text after it at compile time. The
// closing slash is needed too: file names are appended as they are.
const QString ImageFixtures = QStringLiteral(KORVALEN_SOURCE_DIR "/tests/e2e/fixtures/");

// Loads the file anew on each call, so a case may alter its image without touching another's. A
// failed load is recorded as a test failure and gives an empty image.
FiscalMemoryImage fixtureImage(const char* name = "fp700-small.image") {
    QString error;
    auto image = keepingError(loadImage(ImageFixtures + name), error);
    EXPECT_TRUE(image) << qPrintable(error);
    return image.value_or(FiscalMemoryImage{});
}

// `frame` answering another sequence number, its checksum made right again.
QByteArray withOtherSequence(QByteArray frame) {
    // Flipping one bit gives a number that differs from the old one whatever it was: 0x25 becomes
    // 0x65.
    frame[FrameSequenceIndex] = char(std::uint8_t(frame[FrameSequenceIndex]) ^ 0x40);
    // Must follow the change above, as the sum covers the sequence byte. With the old sum the
    // frame would be a damaged one, not a sound answer to another frame.
    frame[frame.size() - 1] = xorChecksum(frame, frame.size() - 1)[0];
    return frame;
}

// Every exchange preceded by `copies` copies of it answering another sequence number: the shape
// of an image whose every replayed frame waits out an answer time per copy.
FiscalMemoryImage withLateCopies(FiscalMemoryImage image, int copies) {
    for (ImageTransaction& transaction : image.transactions) {
        std::vector<ImageExchange> exchanges;
        for (const ImageExchange& exchange : transaction.exchanges) {
            // The copies go before the genuine exchange: with two copies, exchanges A and B become
            // A' A' A B' B' B, three times the count.
            for (int c = 0; c < copies; ++c)
                exchanges.push_back({exchange.sent, withOtherSequence(exchange.answer), 0});
            exchanges.push_back(exchange);
        }
        // Replaced only after the inner loop, which still walks the old list.
        transaction.exchanges = std::move(exchanges);
    }
    return image;
}

int exchangeCount(const FiscalMemoryImage& image) {
    int count = 0;
    for (const ImageTransaction& transaction : image.transactions)
        count += int(transaction.exchanges.size());
    return count;
}

// The transaction of the read's Z range.
ImageTransaction& zRangeOf(FiscalMemoryImage& image) {
    // The data must start with "0001", a range from the first Z, so an "I" asking for another
    // range is passed over. The reference points into the caller's image: changes made through it
    // stay there, and it holds only while the transaction list is not resized.
    for (ImageTransaction& transaction : image.transactions)
        if (transaction.command == "I" && transaction.data.startsWith("0001")) return transaction;
    ADD_FAILURE() << "no Z range read in the fixture";
    return image.transactions.front();
}

struct BeyondCase {
    const char* name;
    // A function rather than an image, so the fixture is loaded when its case runs and a failed
    // load counts against that case.
    std::function<FiscalMemoryImage()> make;
    const char* sentence;  // a part of the refusal
};

class ImageBeyondARead : public ::testing::TestWithParam<BeyondCase> {};

TEST_P(ImageBeyondARead, IsRefusedBeforeAnythingIsReplayed) {
    const BeyondCase& c = GetParam();
    const FiscalMemoryImage image = c.make();
    const auto problem = imageBoundsProblem(image);
    // Fatal, because the lines below dereference `problem`.
    ASSERT_TRUE(problem.has_value());
    EXPECT_TRUE(problem->contains(QLatin1String(c.sentence))) << qPrintable(*problem);
    const ReplayReport report = replayImageRead(image, nullptr);
    EXPECT_NE(report.result, ReadResult::Done);
    // The whole text must match, not a part: the replay passes the refusal on unchanged.
    EXPECT_EQ(report.failure, *problem);
    EXPECT_TRUE(report.records.zRecords.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Bounds, ImageBeyondARead,
    ::testing::Values(
        BeyondCase{"LateCopies", [] { return withLateCopies(fixtureImage(), 2); },
                   "transaction 1's frame 1 is answered with another frame's sequence number"},
        BeyondCase{"OneLateCopy",
                   [] {
                       FiscalMemoryImage image = fixtureImage();
                       // Index 2 is the third exchange. Its altered copy takes that place and
                       // moves the genuine one to fourth, so the refusal, counting from 1, names
                       // frame 3.
                       ImageTransaction& z = zRangeOf(image);
                       z.exchanges.insert(
                           z.exchanges.begin() + 2,
                           {z.exchanges[2].sent, withOtherSequence(z.exchanges[2].answer), 0});
                       return image;
                   },
                   "frame 3 is answered with another frame's sequence number"},
        BeyondCase{"NoTransactions",
                   [] {
                       FiscalMemoryImage image = fixtureImage();
                       image.transactions.clear();
                       return image;
                   },
                   "the image holds 0 transactions: a read makes 5 to 13"},
        BeyondCase{"TooManyTransactions",
                   [] {
                       FiscalMemoryImage image = fixtureImage();
                       // A copy, because a vector may not insert a range of its own elements into
                       // itself. The fixture's 8 transactions become 16, over the limit of 13.
                       const auto read = image.transactions;
                       image.transactions.insert(image.transactions.end(), read.begin(),
                                                 read.end());
                       return image;
                   },
                   "the image holds 16 transactions: a read makes 5 to 13"},
        BeyondCase{"ASingleFrameCommandWithAThirdFrame",
                   [] {
                       FiscalMemoryImage image = fixtureImage();
                       auto& exchanges = image.transactions.front().exchanges;
                       // The fixture's first transaction has two frames, the most allowed, so one
                       // more is enough to be refused.
                       exchanges.push_back(exchanges.back());
                       return image;
                   },
                   "holds 3 frames: a read of 5 Z reports makes at most 2 in it"},
        BeyondCase{"MorePollsThanTheZRangeHoldsData",
                   [] {
                       FiscalMemoryImage image = fixtureImage();
                       ImageTransaction& z = zRangeOf(image);
                       // A genuine exchange with its own sequence number, so the refusal expected
                       // here is about the number of frames and not about a late answer.
                       const ImageExchange block = z.exchanges[2];
                       z.exchanges.insert(z.exchanges.begin() + 3, 1000, block);
                       return image;
                   },
                   "a read of 5 Z reports makes at most"},
        BeyondCase{"ACommandNoReadSends",
                   [] {
                       FiscalMemoryImage image = fixtureImage();
                       // Only the command's name changes; the number of transactions and frames
                       // stays that of a good read.
                       image.transactions.back().command = "H1";
                       return image;
                   },
                   "command \"H1\" is not one a read sends"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ImageBounds, TheReadsOfBothPrinterTypesStayWithinThem) {
    // The other side of the refusals above: bounds drawn too tight would turn away the read of one
    // of these printers.
    for (const char* name : {"fp500-small.image", "fp700-small.image"}) {
        const FiscalMemoryImage image = fixtureImage(name);
        const auto problem = imageBoundsProblem(image);
        EXPECT_FALSE(problem.has_value()) << name << ": " << qPrintable(problem.value_or(""));
        EXPECT_EQ(replayImageRead(image, nullptr).result, ReadResult::Done) << name;
    }
}

// The replay alone, on a clock that jumps: every late copy costs the answer wait a printer's
// silence would, and the clock skips it instead of sleeping it.
TEST(ImageReplayClock, LateCopiesWaitNoRealTimeOnTheJumpingClock) {
    const FiscalMemoryImage clean = fixtureImage();
    const int copies = 2;
    const FiscalMemoryImage image = withLateCopies(clean, copies);
    JumpingTickSource clock;
    // `replayImageRead` refuses this very image in the LateCopies case. `replayImageReadOn` runs
    // it to the end, so the waits can be measured.
    const ReplayReport report = replayImageReadOn(image, nullptr, nullptr, clock);
    ASSERT_EQ(report.result, ReadResult::Done) << qPrintable(report.failure);
    EXPECT_EQ(report.records.zRecords.size(),
              replayImageRead(clean, nullptr).records.zRecords.size());
    // Counted on the clean image, since the altered one also holds the genuine frames. Ten
    // exchanges would give 20 late copies.
    const int lateCopies = exchangeCount(clean) * copies;
    // Each copy is dropped and its frame sent again after a whole answer wait, all skipped.
    EXPECT_GE(clock.jumps(), lateCopies);
    // At least, not exactly, as the replay may idle elsewhere too. The cast comes first so that
    // the product is computed in 64 bits.
    EXPECT_GE(clock.skippedMs(),
              std::int64_t(lateCopies) * CasioDriver::AnswerWaitTicks * TickMilliseconds);
}

// A clock that asks the replay to stop after `passes` idle passes, as a user would in its middle.
class StoppingClock final : public TickSource {
  public:
    // `stop` is kept by reference and must outlive the clock.
    StoppingClock(StopRequest& stop, int passes) : stop_(stop), passes_(passes) {}
    std::uint32_t milliseconds() override { return clock_.milliseconds(); }
    void idleFor(std::chrono::milliseconds untilDeadline,
                 std::chrono::milliseconds pollInterval) override {
        ++passed_;
        // The count is raised before this test, so 1 asks on the first pass and 0 never asks. The
        // idling below still takes place; the replay has to notice the request afterwards.
        if (passed_ == passes_) stop_.request();
        clock_.idleFor(untilDeadline, pollInterval);
    }
    int passed() const { return passed_; }

  private:
    JumpingTickSource clock_;
    StopRequest& stop_;
    int passes_;
    int passed_ = 0;
};

TEST(ImageReplayStop, AStopInTheMiddleEndsTheReplayStopped) {
    StopRequest never;
    // With 0 passes the clock only counts, which gives the length of an undisturbed replay.
    StoppingClock counting(never, 0);
    ASSERT_EQ(replayImageReadOn(fixtureImage(), nullptr, &never, counting).result,
              ReadResult::Done);
    const int whole = counting.passed();
    // Keeps the divisions below from giving 0, which would never ask for a stop: 5 passes give 1
    // and 2.
    ASSERT_GT(whole, 4);
    for (int passes : {1, whole / 4, whole / 2}) {
        // A new request and clock for each round, so that neither an earlier stop nor its count
        // carries over.
        StopRequest stop;
        StoppingClock clock(stop, passes);
        const ReplayReport report = replayImageReadOn(fixtureImage(), nullptr, &stop, clock);
        EXPECT_EQ(report.result, ReadResult::Stopped)
            << passes << ": " << qPrintable(report.failure);
        // A stopped replay hands on no Z records at all, not the part it had got to.
        EXPECT_TRUE(report.records.zRecords.empty()) << passes;
    }
}

TEST(ImageReplayStop, AStopAskedBeforeTheReplayEndsItAtOnce) {
    StopRequest stop;
    stop.request();
    EXPECT_EQ(replayImageRead(fixtureImage(), nullptr, &stop).result, ReadResult::Stopped);
}

}  // namespace
