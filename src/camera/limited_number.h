// Clamped numbers with value semantics: LimitedFloat and its integer twin LimitedInt.
#pragma once

#include <cstdint>
#include <limits>
#include <type_traits>

namespace velmora {

// A number kept between `min` and `max` by its setter. The constructors store the start value as
// given, without clamping; only Current's setter and the + and - operators clamp.
template <class T>
class LimitedNumber {
  public:
    T min;
    T max;
    T current;

    // From a start value, with the widest finite limits.
    explicit LimitedNumber(T start)
        : min(std::numeric_limits<T>::lowest()), max(std::numeric_limits<T>::max()), current(start) {}
    LimitedNumber(T start, T minimum, T maximum) : min(minimum), max(maximum), current(start) {}
    LimitedNumber(const LimitedNumber&) = default;
    LimitedNumber& operator=(const LimitedNumber&) = default;

    T Min() const { return min; }
    void SetMin(T value) { min = value; }
    T Max() const { return max; }
    // Never below min: a value under it stores min.
    void SetMax(T value) { max = value < min ? min : value; }
    T Current() const { return current; }
    // Below min gives min, otherwise above max gives max.
    void SetCurrent(T value) { current = value < min ? min : (value > max ? max : value); }

    // A copy whose current is set, through the clamping setter, to current + step; this one is
    // left as it is. Integer sums that pass the type's range stop at its end.
    LimitedNumber operator+(T step) const {
        LimitedNumber sum(*this);
        sum.SetCurrent(Add(current, step));
        return sum;
    }
    LimitedNumber operator-(T step) const {
        LimitedNumber difference(*this);
        difference.SetCurrent(Subtract(current, step));
        return difference;
    }

  private:
    static T Add(T a, T b) {
        if constexpr (std::is_integral_v<T>) {
            T out;
            if (__builtin_add_overflow(a, b, &out))
                return b > 0 ? std::numeric_limits<T>::max() : std::numeric_limits<T>::min();
            return out;
        } else {
            return a + b;
        }
    }
    static T Subtract(T a, T b) {
        if constexpr (std::is_integral_v<T>) {
            T out;
            if (__builtin_sub_overflow(a, b, &out))
                return b < 0 ? std::numeric_limits<T>::max() : std::numeric_limits<T>::min();
            return out;
        } else {
            return a - b;
        }
    }
};

using LimitedFloat = LimitedNumber<float>;
using LimitedInt = LimitedNumber<int32_t>;

}  // namespace velmora
