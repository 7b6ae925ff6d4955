// Tests of slider values: clamping, rounding, range changes and who is told.
#include "platform/ui/slider.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "platform/core/engine.h"

namespace velmora {
namespace {

// A slider on a fresh engine logs every announced value in heard. The tests change it as game code
// with SetValue and SetRange, or as the player with Drag, and check both the stored value and the
// log. The log matters as much as the value, because listeners are to hear real changes only.
class SliderTest : public testing::Test {
  protected:
    void SetUp() override {
        slider = engine.CreateObject("volume")->AddComponent<Slider>();
        slider->onValueChanged.AddListener([this](float v) { heard.push_back(v); });
    }
    Engine engine;
    Slider* slider = nullptr;
    std::vector<float> heard;
};

TEST_F(SliderTest, ValuesAreClampedToTheRangeAndListenersHearTheClampedValue) {
    slider->SetRange(0, 10);
    struct Case {
        float set;
        float read;
    };
    // The order of the rows matters: each result is compared with the one before it to decide
    // whether listeners are called.
    const Case cases[] = {
        {5, 5}, {12, 10}, {-3, 0}, {std::numeric_limits<float>::quiet_NaN(), 0}, {2.5f, 2.5f}};
    for (const Case& c : cases) {
        slider->SetValue(c.set);
        EXPECT_EQ(slider->value(), c.read) << "set " << c.set;
    }
    // 12 and then NaN change nothing after 10 and 0 respectively.
    EXPECT_EQ(heard, (std::vector<float>{5, 10, 0, 2.5f}));
    // The last row left 2.5 in a range of 0 to 10, hence 0.25.
    EXPECT_FLOAT_EQ(slider->normalizedValue(), 0.25f);
}

TEST_F(SliderTest, SettingTheSameValueTellsNobody) {
    slider->SetValue(0.5f);
    slider->SetValue(0.5f);
    EXPECT_EQ(heard.size(), 1u);
}

TEST_F(SliderTest, WholeNumbersRound) {
    slider->wholeNumbers = true;
    slider->SetRange(0, 20);
    // Cutting off the fraction would give 7, so 7.6 tells rounding from truncation.
    slider->SetValue(7.6f);
    EXPECT_EQ(slider->value(), 8);
}

TEST_F(SliderTest, NarrowingTheRangeReclampsAndTells) {
    slider->SetRange(0, 100);
    slider->SetValue(80);
    // The stored 80 no longer fits, so it becomes 50 and listeners hear that.
    slider->SetRange(0, 50);
    EXPECT_EQ(slider->value(), 50);
    EXPECT_EQ(heard, (std::vector<float>{80, 50}));
    // With the bounds reversed the minimum wins and the range shrinks to 10..10. Its width is
    // zero, so the normalized value is defined as 0 instead of a division by zero.
    slider->SetRange(10, 5);
    EXPECT_EQ(slider->minValue(), 10);
    EXPECT_EQ(slider->maxValue(), 10);
    EXPECT_EQ(slider->value(), 10);
    EXPECT_EQ(slider->normalizedValue(), 0);
}

TEST_F(SliderTest, WithoutNotifyChangesQuietly) {
    // The range is still the default one, which ends at 1, so clamping applies on the quiet path
    // too.
    slider->SetValueWithoutNotify(2);
    EXPECT_EQ(slider->value(), 1);
    EXPECT_TRUE(heard.empty());
}

TEST_F(SliderTest, PlayerDragsOnlyWhenInteractable) {
    slider->SetRange(0, 4);
    // Drag takes a fraction of the range: 0.75 of 0..4 is 3.
    EXPECT_TRUE(slider->Drag(0.75f));
    EXPECT_EQ(slider->value(), 3);
    slider->interactable = false;
    EXPECT_FALSE(slider->Drag(0.25f));
    EXPECT_EQ(slider->value(), 3);
    slider->SetValue(1);  // game code still sets it
    EXPECT_EQ(slider->value(), 1);
}

}  // namespace
}  // namespace velmora
