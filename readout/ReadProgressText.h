#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "clock/TickSource.h"

namespace korvalen {

// The part of a read that runs: the Z reports, then the header changes and the fault records,
// whose sizes the printer does not tell beforehand.
enum class ReadPhase { ZReports, HeaderChanges, FaultRecords };

// What a read's progress shows, in Z reports rather than bytes: «Ζ 123 από 300», the time left
// once a few blocks are in («απομένουν περίπου 8 δευτ.»), and the phase by name when it is not
// the Z reports. The window's progress bar and korvalen-read's terminal line say the same.
class ReadProgressText {
  public:
    // Blocks of the Z read that must be in before the time left is estimated: the first ones
    // carry the line claim and the printer's own start, which the rest do not.
    static constexpr int BlocksBeforeEstimate = 3;

    explicit ReadProgressText(TickSource& clock = systemTickSource()) : clock_(clock) {}

    // A new part of the read begins; `zCount` is the number of Z reports asked for.
    void startPhase(ReadPhase phase, std::int32_t zCount = 0);
    // Bytes in so far of the running part, out of `expected` (0 when unknown).
    void update(qint64 received, qint64 expected);

    ReadPhase phase() const { return phase_; }
    // The Z reports in so far and in all; both 0 outside the Z part or before its first block.
    std::int32_t zDone() const;
    std::int32_t zTotal() const { return phase_ == ReadPhase::ZReports ? zCount_ : 0; }
    // Seconds left of the Z part, once enough of it came to tell.
    std::optional<int> secondsLeft() const;

    // The line shown: «Ζ 123 από 300 · απομένουν περίπου 8 δευτ.», «Ανάγνωση αλλαγών
    // επικεφαλίδας…».
    QString text() const;

  private:
    TickSource& clock_;
    ReadPhase phase_ = ReadPhase::ZReports;
    std::int32_t zCount_ = 0;
    qint64 received_ = 0;
    qint64 expected_ = 0;
    int blocks_ = 0;  // updates of the running part
    // The first update: the estimate runs from it, past the read's start.
    qint64 firstReceived_ = 0;
    std::uint32_t firstMs_ = 0;
    std::uint32_t lastMs_ = 0;
};

// «περίπου 8 δευτ.», «περίπου 2 λεπ. 5 δευτ.».
QString timeLeftText(int seconds);

}  // namespace korvalen
