// Follow-camera input bindings: the value of a frame from an axis or a key.
#include "camera/camera_control11.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Feeds a table of axis values and a held button into an Input and compares what one binding makes
// of them in a frame. Every table case uses step size 2, so an axis of 1 moves 2 * 100 / 60, about
// 3.33, while a held key moves only 2 / 60, about 0.033. What the constructors store is checked
// apart from this, through the accessors.
constexpr float kFrame = 1.0f / 60;

TEST(CameraControl11Test, DefaultsAndConstructors) {
    const CameraControl11 plain;
    EXPECT_EQ(plain.Target(), TargetEnum::Distance);
    EXPECT_FLOAT_EQ(plain.StepSize(), 1);
    EXPECT_EQ(plain.MouseCode(), MouseCodeEnum::None);
    EXPECT_TRUE(plain.KeyCode().empty());
    const CameraControl11 keyed(TargetEnum::PanX, std::string("LeftArrow"), -1);
    EXPECT_EQ(keyed.KeyCode(), "LeftArrow");
    EXPECT_EQ(keyed.MouseCode(), MouseCodeEnum::None);
    const CameraControl11 both(TargetEnum::Height, std::string("RightArrow"), MouseCodeEnum::Y, 0.5f);
    EXPECT_EQ(both.Target(), TargetEnum::Height);
    EXPECT_EQ(both.MouseCode(), MouseCodeEnum::Y);
    EXPECT_FLOAT_EQ(both.StepSize(), 0.5f);
    // Pins the numbers behind the enumerators, so that a reordering which shifts either of them
    // fails here.
    EXPECT_EQ(static_cast<int>(TargetEnum::Pivot), 4);
    EXPECT_EQ(static_cast<int>(MouseCodeEnum::Y), 3);
}

struct ValueCase {
    const char* name;
    MouseCodeEnum mouse;
    const char* key;
    float scroll, x, y;
    // State of the "RightArrow" button, whichever key the case binds; a case with an empty key can
    // therefore hold it and still expect 0.
    bool keyHeld;
    float expected;  // for stepSize 2 and one frame of 1/60 s
};

class CameraControl11Value : public ::testing::TestWithParam<ValueCase> {};

TEST_P(CameraControl11Value, FollowsTheAxisOrElseTheKey) {
    const ValueCase& c = GetParam();
    Input input;
    input.SetAxis("Mouse ScrollWheel", c.scroll);
    input.SetAxis("Mouse X", c.x);
    input.SetAxis("Mouse Y", c.y);
    input.SetButton("RightArrow", c.keyHeld);
    const CameraControl11 binding(TargetEnum::Distance, std::string(c.key), c.mouse, 2);
    EXPECT_NEAR(binding.Value(input, kFrame), c.expected, 1e-5f);
    // The pressed state follows the key alone: in AnAxisWinsOverTheKey the value comes from the
    // mouse axis, yet the binding still counts as pressed. With an empty key it stays false
    // although the button is held.
    EXPECT_EQ(binding.IsPressed(input), c.keyHeld && std::string(c.key) == "RightArrow");
}

INSTANTIATE_TEST_SUITE_P(
    Bindings, CameraControl11Value,
    ::testing::Values(
        // Scrolling forward gives a negative value: the wheel is counted against the axis.
        ValueCase{"ScrollForwardShrinks", MouseCodeEnum::ScrollWheel, "", 1, 0, 0, false,
                  -1 * 2 * 100 * kFrame},
        ValueCase{"ScrollBackGrows", MouseCodeEnum::ScrollWheel, "", -0.5f, 0, 0, false,
                  0.5f * 2 * 100 * kFrame},
        ValueCase{"MouseX", MouseCodeEnum::X, "", 0, 0.3f, 9, false, 0.3f * 2 * 100 * kFrame},
        ValueCase{"MouseY", MouseCodeEnum::Y, "", 0, 9, -0.2f, false, -0.2f * 2 * 100 * kFrame},
        ValueCase{"AnAxisWinsOverTheKey", MouseCodeEnum::Y, "RightArrow", 0, 0, 0.1f, true,
                  0.1f * 2 * 100 * kFrame},
        ValueCase{"AnIdleAxisStillAnswersToItsKey", MouseCodeEnum::ScrollWheel, "RightArrow", 0, 0, 0, true,
                  2 * kFrame},
        ValueCase{"AKeyAlone", MouseCodeEnum::None, "RightArrow", 1, 1, 1, true, 2 * kFrame},
        ValueCase{"NoAxisNoKeyIsZero", MouseCodeEnum::None, "RightArrow", 1, 1, 1, false, 0},
        ValueCase{"ABindingWithoutAKeyIgnoresKeys", MouseCodeEnum::None, "", 0, 0, 0, true, 0}),
    [](const ::testing::TestParamInfo<ValueCase>& info) { return info.param.name; });

}  // namespace
}  // namespace velmora
