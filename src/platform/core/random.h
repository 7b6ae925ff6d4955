// The seeded random source of the game: one per engine, so a seed replays a run.
#pragma once

#include <cstdint>
#include <random>

namespace velmora {

class Random {
public:
    explicit Random(uint64_t seed = 1) : gen_(seed) {}

    void Seed(uint64_t seed) { gen_.seed(seed); }
    // An integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
    int Range(int minInclusive, int maxExclusive) {
        if (maxExclusive <= minInclusive) return minInclusive;
        return std::uniform_int_distribution<int>(minInclusive, maxExclusive - 1)(gen_);
    }
    // A float in [min, max].
    float Range(float min, float max) {
        if (max <= min) return min;
        return std::uniform_real_distribution<float>(min, max)(gen_);
    }
    // A float in [0, 1].
    float Value() { return Range(0.0f, 1.0f); }

    std::mt19937_64& Generator() { return gen_; }

private:
    std::mt19937_64 gen_;
};

}  // namespace velmora
