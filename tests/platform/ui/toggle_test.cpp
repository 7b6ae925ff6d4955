// Tests of toggles: taps flip them, listeners hear changes only.
#include "platform/ui/toggle.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/core/engine.h"

namespace velmora {
namespace {

// Flips a toggle by taps and by code, and logs what listeners hear. Only the two taps reach the
// log: one setter call changes nothing and the other is the silent one.
TEST(Toggle, TapsFlipAndListenersHearEachChange) {
    Engine engine;
    auto* toggle = engine.CreateObject("sound")->AddComponent<Toggle>();
    std::vector<bool> heard;
    toggle->onValueChanged.AddListener([&](bool on) { heard.push_back(on); });
    EXPECT_TRUE(toggle->isOn());
    EXPECT_TRUE(toggle->Press());
    EXPECT_TRUE(toggle->Press());
    toggle->SetIsOn(true);  // unchanged: nobody is told
    toggle->SetIsOnWithoutNotify(false);
    EXPECT_EQ(heard, (std::vector<bool>{false, true}));
    EXPECT_FALSE(toggle->isOn());
}

TEST(Toggle, TapIsIgnoredWhenNotInteractableOrInactive) {
    Engine engine;
    GameObject* object = engine.CreateObject("sound");
    auto* toggle = object->AddComponent<Toggle>();
    toggle->interactable = false;
    EXPECT_FALSE(toggle->Press());
    // Made interactable again first, so that the inactive object is the only reason left for
    // refusing the tap.
    toggle->interactable = true;
    object->SetActive(false);
    EXPECT_FALSE(toggle->Press());
    EXPECT_TRUE(toggle->isOn());
}

}  // namespace
}  // namespace velmora
