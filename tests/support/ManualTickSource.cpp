#include "tests/support/ManualTickSource.h"

void ManualTickSource::IdleFor(std::chrono::milliseconds untilDeadline, std::chrono::milliseconds) {
    const auto started = std::chrono::steady_clock::now();
    BlockForEvents(FQuiet);
    const auto blocked = std::chrono::steady_clock::now() - started;
    if (blocked < FQuiet - std::chrono::milliseconds(2)) {
        Advance(1);
        return;
    }
    ++FJumps;
    Advance(std::max<std::int64_t>(untilDeadline.count(), 1));
}
