#pragma once

#include <cstdint>

namespace korvalen::emu {

// A small seeded generator (SplitMix64) whose sequence is the same on every platform and
// standard library, so that generated memories and noise runs repeat exactly.
class SeededRandom {
  public:
    explicit SeededRandom(std::uint64_t seed = 0) : state_(seed) {}

    void reseed(std::uint64_t seed) { state_ = seed; }

    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    // 0 <= result < bound (bound > 0).
    std::uint64_t below(std::uint64_t bound) { return next() % bound; }
    // lowest <= result <= highest.
    int between(int lowest, int highest) {
        return lowest + int(below(std::uint64_t(highest - lowest) + 1));
    }
    // True with the given probability (0 never, 1 always).
    bool chance(double probability) {
        if (probability <= 0) return false;
        return double(next() >> 11) * 0x1.0p-53 < probability;
    }

  private:
    std::uint64_t state_;
};

}  // namespace korvalen::emu
