// Tests of image fill amounts: always within 0..1 when read back.
#include "platform/ui/image.h"

#include <gtest/gtest.h>

#include <limits>

#include "platform/core/engine.h"

namespace velmora {
namespace {

// Puts one Image through a table of fills and reads each one back. The same component serves every
// row, so each set also has to overwrite the fill before it.
TEST(Image, FillAmountIsClampedToZeroToOne) {
    struct Case {
        float set;
        float read;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // NaN compares false with both bounds, so comparing alone need not catch it; it is expected to
    // read 0, as -inf does.
    const Case cases[] = {{0.5f, 0.5f},    {0, 0},   {1, 1},    {-0.2f, 0},
                          {1.7f, 1},       {inf, 1}, {-inf, 0}, {std::numeric_limits<float>::quiet_NaN(), 0},
                          {0.031f, 0.031f}};
    Engine engine;
    auto* image = engine.CreateObject("bar")->AddComponent<Image>();
    EXPECT_EQ(image->fillAmount(), 1.0f) << "a new image is fully filled";
    for (const Case& c : cases) {
        image->SetFillAmount(c.set);
        EXPECT_EQ(image->fillAmount(), c.read) << "set " << c.set;
    }
}

}  // namespace
}  // namespace velmora
