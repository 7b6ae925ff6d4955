// The lock overlays of the mission select.
#include "level/unlock.h"

#include <gtest/gtest.h>

#include "platform/core/engine.h"

namespace velmora {
namespace {

// Builds twenty lock overlays with the stored progress given, and returns which stay shown.
std::vector<bool> LocksAfter(int unlockValue, int unlockStatus, int* statusAfter = nullptr) {
    Engine engine;
    engine.settings().SetInt("Unlock", unlockValue);
    engine.settings().SetInt("UnlockStatus", unlockStatus);
    std::vector<GameObject*> locks;
    engine.Instantiate([&](Engine& e) {
        GameObject* panel = e.CreateObject("LevelSelection");
        auto* u = panel->AddComponent<unlock>();
        for (int i = 0; i < 20; ++i) {
            locks.push_back(e.CreateObject("Lock" + std::to_string(i + 1), panel));
            u->Locks.emplace_back(locks.back());
        }
        return panel;
    });
    if (statusAfter) *statusAfter = engine.settings().GetInt("UnlockStatus");
    std::vector<bool> shown;
    for (GameObject* l : locks) shown.push_back(l->activeSelf());
    return shown;
}

int OpenMissions(const std::vector<bool>& shown) {
    return static_cast<int>(std::count(shown.begin(), shown.end(), false));
}

TEST(UnlockTest, MissionsOpenUpToOneAfterTheHighestCompleted) {
    struct Case {
        int unlock, status, open, statusAfter;
    };
    for (const Case& c : {Case{0, 0, 1, 0},      // fresh install: mission 1 only
                          Case{1, 0, 2, 1},      // mission 1 won
                          Case{3, 7, 8, 7},      // an earlier mission replayed: the highest stays
                          Case{19, 19, 20, 19},  // all open
                          Case{20, 19, 20, 20}, Case{25, 0, 20, 25}}) {
        int statusAfter = -1;
        const auto shown = LocksAfter(c.unlock, c.status, &statusAfter);
        EXPECT_EQ(OpenMissions(shown), c.open) << c.unlock << "/" << c.status;
        EXPECT_EQ(statusAfter, c.statusAfter);
        EXPECT_FALSE(shown[0]);
    }
}

}  // namespace
}  // namespace velmora
