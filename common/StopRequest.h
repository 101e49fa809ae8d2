#pragma once

#include <atomic>

namespace korvalen {

// A request to stop a running operation, made from any thread (or a signal handler) and looked
// at by the operation at its safe points.
class StopRequest {
  public:
    void request() noexcept { requested_.store(true, std::memory_order_relaxed); }
    void clear() noexcept { requested_.store(false, std::memory_order_relaxed); }
    bool requested() const noexcept { return requested_.load(std::memory_order_relaxed); }

  private:
    std::atomic<bool> requested_{false};
};

}  // namespace korvalen
