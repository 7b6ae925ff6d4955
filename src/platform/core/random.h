// The seeded random source of the game: one per engine, so a seed replays a run.
#pragma once

#include <cstdint>
#include <random>

namespace velmora {

// Bounded integers and floats are drawn from the 64-bit Mersenne Twister by our own arithmetic:
// the standard fixes the generator's output but not what its distributions make of it, so a
// phone's standard library would otherwise play a different game for the same seed.
class Random {
  public:
    explicit Random(uint64_t seed = 1) : gen_(seed) {}

    void Seed(uint64_t seed) { gen_.seed(seed); }
    // An integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
    int Range(int minInclusive, int maxExclusive) {
        if (maxExclusive <= minInclusive) return minInclusive;
        const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
        return static_cast<int>(static_cast<int64_t>(minInclusive) + static_cast<int64_t>(Below(span)));
    }
    // A float in [min, max].
    float Range(float min, float max) {
        if (max <= min) return min;
        return min + (max - min) * Unit();
    }
    // A float in [0, 1].
    float Value() { return Range(0.0f, 1.0f); }

    // The generator's next 64 bits as they are. The generator itself stays inside: handed to a
    // standard distribution it would draw what each standard library makes of it.
    uint64_t Bits() { return gen_(); }

  private:
    // Uniform in [0, span), span > 0: draws below the largest multiple of span are kept, so that
    // every remainder is equally likely.
    uint64_t Below(uint64_t span) {
        const uint64_t rejectBelow = (0 - span) % span;  // 2^64 mod span
        uint64_t draw = gen_();
        while (draw < rejectBelow) draw = gen_();
        return draw % span;
    }
    // Uniform in [0, 1): the top 24 bits, exactly a float's precision.
    float Unit() { return static_cast<float>(gen_() >> 40) * 0x1p-24f; }

    std::mt19937_64 gen_;
};

}  // namespace velmora
