#pragma once

#include <QString>
#include <optional>

#include "image/FiscalMemoryImage.h"

namespace korvalen {

// What a read of the fiscal memory can leave in its image, so that a replay costs no more than
// the read it stands for. Nothing here looks at a frame's meaning: the replay does that.
struct ImageBounds {
    // The read's own transactions: the port check, the status, the Z reports, the header changes
    // and the faults. A good read has made each of them once.
    static constexpr int LeastTransactions = 5;
    // Those five, and the connection's identity and status reads (serial number, status, last
    // Z record, the day's signature count) twice: once at the connection and once more when the
    // line was opened again during the read.
    static constexpr int MostTransactions = 5 + 2 * 4;
    // A single-frame command: the opening frame and the command frame.
    static constexpr int SingleFrameExchanges = 2;
    // A block read: the opening, the command, the end poll and the closing frame, around one poll
    // per data block; a printer's block carries at least one byte of the read's data, and a read
    // takes no more data than its limit.
    static constexpr int BlockReadFixedExchanges = 4;
};

// The sentence saying which bound the image passes, or nothing when it stays within all of them:
// the number of transactions, the frames of each (by its command and the Z reports the header
// names), and late copies. A read keeps only the answer it accepted for a frame, and it accepts
// only one that carries the frame's own sequence number: an answer to another sequence number (a
// late copy of an earlier answer) is never kept, so an image with one was not made by a read.
std::optional<QString> imageBoundsProblem(const FiscalMemoryImage& image);

}  // namespace korvalen
