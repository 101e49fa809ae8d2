#include "tests/support/ManualTickSource.h"

using namespace korvalen;

void ManualTickSource::idleFor(std::chrono::milliseconds untilDeadline, std::chrono::milliseconds) {
    const auto started = std::chrono::steady_clock::now();
    blockForEvents(quiet_);
    const auto blocked = std::chrono::steady_clock::now() - started;
    if (blocked < quiet_ - std::chrono::milliseconds(2)) {
        advance(1);
        return;
    }
    ++jumps_;
    advance(std::max<std::int64_t>(untilDeadline.count(), 1));
}
