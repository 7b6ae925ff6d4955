// Tests of button taps: when a player's tap reaches the listeners, and direct invocation.
#include "platform/ui/button.h"

#include <gtest/gtest.h>

#include "platform/core/engine.h"

namespace velmora {
namespace {

// Checks when a tap reaches a button's listeners. Press takes the player's path: it looks at the
// button's own flags and at whether its object and parent are active, and returns whether the
// listeners ran. Invoking onClick directly skips those checks. The parameterised test turns off
// one condition per row, and the plain tests cover listener order, direct invocation and a
// listener that locks its own button.
struct TapCase {
    const char* name;
    bool interactable;
    bool enabled;
    bool objectActive;
    bool parentActive;
    bool reaches;
};

class ButtonTap : public testing::TestWithParam<TapCase> {};

TEST_P(ButtonTap, RunsTheListenersOnlyWhenInteractableEnabledAndActive) {
    const TapCase& c = GetParam();
    Engine engine;
    GameObject* panel = engine.CreateObject("panel");
    // Made a child of the panel, so that the parent_off row can switch the button off through its
    // parent while its own object stays active.
    GameObject* object = engine.CreateObject("ok", panel);
    auto* button = object->AddComponent<Button>();
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });
    button->interactable = c.interactable;
    button->SetEnabled(c.enabled);
    object->SetActive(c.objectActive);
    panel->SetActive(c.parentActive);

    EXPECT_EQ(button->Press(), c.reaches);
    EXPECT_EQ(clicks, c.reaches ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, ButtonTap,
                         testing::Values(TapCase{"all_on", true, true, true, true, true},
                                         TapCase{"not_interactable", false, true, true, true, false},
                                         TapCase{"disabled", true, false, true, true, false},
                                         TapCase{"object_off", true, true, false, true, false},
                                         TapCase{"parent_off", true, true, true, false, false}),
                         [](const testing::TestParamInfo<TapCase>& info) {
                             // The string becomes part of the test's name, so each must be unique
                             // and use only letters, digits and underscores.
                             return std::string(info.param.name);
                         });

TEST(Button, ListenersRunInOrderOncePerTap) {
    Engine engine;
    auto* button = engine.CreateObject("b")->AddComponent<Button>();
    std::string order;
    button->onClick.AddListener([&] { order += 'a'; });
    button->onClick.AddListener([&] { order += 'b'; });
    button->Press();
    button->Press();
    // Both listeners finish the first tap before the second begins.
    EXPECT_EQ(order, "abab");
}

TEST(Button, InvokingOnClickDirectlyIgnoresInteractable) {
    Engine engine;
    auto* button = engine.CreateObject("b")->AddComponent<Button>();
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });
    button->interactable = false;
    button->onClick.Invoke();
    EXPECT_EQ(clicks, 1);
}

// The exit confirmation locks its own button: a second tap must not confirm twice.
TEST(Button, AListenerThatLocksTheButtonBlocksTheNextTap) {
    Engine engine;
    auto* button = engine.CreateObject("yes")->AddComponent<Button>();
    int confirmations = 0;
    button->onClick.AddListener([&] {
        ++confirmations;
        // Takes effect from the next Press. The tap in progress still returns true, because its
        // listeners did run.
        button->interactable = false;
    });
    EXPECT_TRUE(button->Press());
    EXPECT_FALSE(button->Press());
    EXPECT_EQ(confirmations, 1);
}

}  // namespace
}  // namespace velmora
