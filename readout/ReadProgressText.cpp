/*
 * Turns the byte counts of a running read into a count of Z reports and an estimate of the time
 * left. startPhase comes before a part's updates: it sets the phase and the number of reports and
 * clears the progress. update then stores bytes and clock time, from which zDone, secondsLeft and
 * text work out their answers when asked.
 */
#include "readout/ReadProgressText.h"

#include <algorithm>
#include <cmath>

#include "readout/Glossary.h"

namespace korvalen {

void ReadProgressText::startPhase(ReadPhase phase, std::int32_t zCount) {
    phase_ = phase;
    zCount_ = std::max<std::int32_t>(zCount, 0);
    received_ = expected_ = 0;
    // Zero makes the next update take a new starting point, so firstReceived_ and firstMs_ need no
    // reset here.
    blocks_ = 0;
}

void ReadProgressText::update(qint64 received, qint64 expected) {
    const std::uint32_t nowMs = clock_.milliseconds();
    if (blocks_ == 0) {
        firstReceived_ = received;
        firstMs_ = nowMs;
    }
    ++blocks_;
    received_ = received;
    expected_ = expected;
    lastMs_ = nowMs;
}

// Rounds down: 500 of 1000 bytes with 301 reports gives 150.
std::int32_t ReadProgressText::zDone() const {
    if (phase_ != ReadPhase::ZReports || expected_ <= 0 || zCount_ <= 0) return 0;
    // The Z records are of one length, so the share of bytes is the share of reports.
    const qint64 done = std::clamp<qint64>(received_, 0, expected_) * zCount_ / expected_;
    return std::int32_t(done);
}

// With 1000 bytes at the first update, 5000 after 2000 ms and 9000 expected, the 4000 left take 2
// seconds.
std::optional<int> ReadProgressText::secondsLeft() const {
    if (phase_ != ReadPhase::ZReports || expected_ <= 0) return std::nullopt;
    if (blocks_ <= BlocksBeforeEstimate) return std::nullopt;
    const qint64 bytes = received_ - firstReceived_;
    const std::uint32_t elapsedMs = lastMs_ - firstMs_;  // wraps as the clock does
    if (bytes <= 0 || elapsedMs == 0) return std::nullopt;
    const double left = double(std::max<qint64>(expected_ - received_, 0)) * elapsedMs / bytes;
    return int(std::ceil(left / 1000.0));
}

QString ReadProgressText::text() const {
    switch (phase_) {
        case ReadPhase::HeaderChanges:
            return QStringLiteral("Ανάγνωση αλλαγών επικεφαλίδας…");
        case ReadPhase::FaultRecords:
            return QStringLiteral("Ανάγνωση βλαβών και επεμβάσεων…");
        case ReadPhase::ZReports:
            break;
    }
    QString text = QStringLiteral("%1 %2 από %3").arg(term::zReport()).arg(zDone()).arg(zCount_);
    // Seconds are rounded up, so 0 means no bytes remain and the tail is dropped.
    if (const auto left = secondsLeft(); left && *left > 0)
        text += QStringLiteral(" · απομένουν %1").arg(timeLeftText(*left));
    return text;
}

QString timeLeftText(int seconds) {
    seconds = std::max(seconds, 0);
    if (seconds < 60) return QStringLiteral("περίπου %1 δευτ.").arg(seconds);
    return QStringLiteral("περίπου %1 λεπ. %2 δευτ.").arg(seconds / 60).arg(seconds % 60);
}

}  // namespace korvalen
