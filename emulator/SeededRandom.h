#pragma once

#include <cstdint>

// A small seeded generator (SplitMix64) whose sequence is the same on every platform and
// standard library, so that generated memories and noise runs repeat exactly.
class SeededRandom {
  public:
    explicit SeededRandom(std::uint64_t seed = 0) : FState(seed) {}

    void Reseed(std::uint64_t seed) { FState = seed; }

    std::uint64_t Next() {
        std::uint64_t z = (FState += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    // 0 <= result < bound (bound > 0).
    std::uint64_t Below(std::uint64_t bound) { return Next() % bound; }
    // lowest <= result <= highest.
    int Between(int lowest, int highest) {
        return lowest + int(Below(std::uint64_t(highest - lowest) + 1));
    }
    // True with the given probability (0 never, 1 always).
    bool Chance(double probability) {
        if (probability <= 0) return false;
        return double(Next() >> 11) * 0x1.0p-53 < probability;
    }

  private:
    std::uint64_t FState;
};
