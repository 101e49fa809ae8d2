/*
 * Holds an image to what a read could have left in it, by counting frames alone.
 * imageBoundsProblem first checks the number of transactions, then takes them in order and returns
 * the first problem it finds as a sentence. For each one it looks for late copies, then compares
 * the frame count with mostExchanges, which allows a block read as many polls as its data and its
 * Z range can account for. Nothing is changed or kept between calls.
 */
#include "image/ImageBounds.h"

#include <algorithm>

#include "link/CasioLink.h"

namespace korvalen {

namespace {

QString commandText(const ImageTransaction& transaction) {
    return QString::fromLatin1(transaction.command + transaction.data);
}

// The most data the driver takes in a block read of `transaction`: a Z range of at most the
// header's last Z reports in the longer layout, and one block more; any other read, its default.
qint64 readLimit(const ImageTransaction& transaction, std::int32_t lastZ) {
    // Only "I" with eight characters of data, two numbers of four, is sized by its range.
    const QByteArray& data = transaction.data;
    if (transaction.command != "I" || data.size() != 8) return DefaultReadLimit;
    bool fromOk = false, toOk = false;
    const int from = data.left(4).toInt(&fromOk);
    const int to = data.mid(4).toInt(&toOk);
    if (!fromOk || !toOk) return DefaultReadLimit;
    // A request reaching past the last Z counts only what can exist: "00010010" with lastZ 5 gives
    // 10, clamped to 5. A reversed range gives 0. The upper bound is at least 1 because std::clamp
    // needs it no lower than the 0 below it, even when the header's lastZ is negative.
    const qint64 count = std::clamp<qint64>(qint64(to) - from + 1, 0, std::max(lastZ, 1));
    return zRangeReadLimit(count);
}

// The read's data in the answers between the command frame and the closing frame.
qint64 blockData(const ImageTransaction& transaction) {
    qint64 bytes = 0;
    const auto& exchanges = transaction.exchanges;
    // Starts after the opening and command frames and leaves out the last one. Written as e + 1 <
    // size() because size() - 1 would wrap round on an empty transaction.
    for (std::size_t e = 2; e + 1 < exchanges.size(); ++e)
        bytes += pollAnswerData(exchanges[e].answer).size();
    return bytes;
}

// The most frames a read puts in `transaction`; nothing for a command no read sends.
std::optional<qint64> mostExchanges(const ImageTransaction& transaction, std::int32_t lastZ) {
    switch (commandClassOf(transaction.command)) {
        case CommandClass::SingleFrame:
            return ImageBounds::SingleFrameExchanges;
        case CommandClass::BlockRead:
            // Each data byte allows one poll: with 300 bytes of data and a higher limit, 304
            // frames pass. Polls that bring no data add to the count but not to the allowance, so
            // padding with them goes over it.
            return ImageBounds::BlockReadFixedExchanges +
                   std::min(blockData(transaction), readLimit(transaction, lastZ));
        case CommandClass::BlockWrite:
        case CommandClass::None:
            break;
    }
    return std::nullopt;
}

// A pair in which either frame is too short to hold a sequence number is not judged here.
bool isLateCopy(const ImageExchange& exchange) {
    return exchange.sent.size() > FrameSequenceIndex &&
           exchange.answer.size() > FrameSequenceIndex &&
           exchange.sent[FrameSequenceIndex] != exchange.answer[FrameSequenceIndex];
}

}  // namespace

std::optional<QString> imageBoundsProblem(const FiscalMemoryImage& image) {
    const auto count = qint64(image.transactions.size());
    // Comes before the loop, which therefore never walks more than MostTransactions.
    if (count < ImageBounds::LeastTransactions || count > ImageBounds::MostTransactions)
        return QStringLiteral("the image holds %1 transactions: a read makes %2 to %3")
            .arg(count)
            .arg(ImageBounds::LeastTransactions)
            .arg(ImageBounds::MostTransactions);
    for (std::size_t t = 0; t < image.transactions.size(); ++t) {
        const ImageTransaction& transaction = image.transactions[t];
        for (std::size_t e = 0; e < transaction.exchanges.size(); ++e)
            if (isLateCopy(transaction.exchanges[e]))
                return QStringLiteral(
                           "transaction %1's frame %2 is answered with another "
                           "frame's sequence number: a read keeps only the answer it "
                           "accepted, never a late copy")
                    .arg(t + 1)
                    .arg(e + 1);
        const auto most = mostExchanges(transaction, image.header.lastZ);
        if (!most)
            return QStringLiteral("transaction %1's command \"%2\" is not one a read sends")
                .arg(t + 1)
                .arg(commandText(transaction));
        // Only too many frames are refused here; a transaction with fewer than a read needs
        // passes.
        if (qint64(transaction.exchanges.size()) > *most)
            return QStringLiteral(
                       "transaction %1 (\"%2\") holds %3 frames: a read of %4 Z "
                       "reports makes at most %5 in it")
                .arg(t + 1)
                .arg(commandText(transaction))
                .arg(transaction.exchanges.size())
                .arg(image.header.lastZ)
                .arg(*most);
    }
    return std::nullopt;
}

}  // namespace korvalen
