// The gameplay scene as the game builds it: one scene for all twenty missions.
#include <gtest/gtest.h>

#include "support/game_statics.h"

#include "ai/ai.h"
#include "app/render/screen_dump.h"
#include "app/runners/game_host.h"
#include "app/world/city.h"
#include "earnings/api_manager.h"
#include "level/level_manager.h"
#include "platform/core/log.h"
#include "platform/navigation/navigation_system.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/ui/image.h"
#include "platform/ui/ui_rect.h"
#include "scenes/scene_props.h"
#include "scenes/scenes.h"
#include "services/ad_mob.h"
#include "services/leaderboard_manager.h"
#include "shooter/npc_damage.h"
#include "shooter/npc_registry.h"
#include "shooter/npc_state.h"
#include "shooter/player_controller.h"
#include "shooter/weapon_set.h"
#include "support/player_taps.h"
#include "support/temp_dir.h"

namespace velmora {
namespace {

// Runs the real game host without a window or network, opens missions directly and steps frames by
// hand, so game time depends on the number of frames and not on the clock. Tests look objects up
// by scene path, press buttons and read the texts and fills a player would see. Opening a mission
// leaves it at its briefing; the OK button has to be pressed before the fight and its countdown go
// on. MissionHudTest builds on the same fixture and starts from that point.
constexpr float kFrame = 1.0f / 60;

class GameplaySceneTest : public ::testing::Test {
  protected:
    GameplaySceneTest() {
        Debug::SetConsoleEnabled(false);
        // Game statics outlive a host, so they are cleared before each test as well as after it.
        Reset();
    }
    ~GameplaySceneTest() override {
        taps.Reset();
        // The host goes before the statics are reset, so that its teardown still finds them as the
        // game left them.
        host.reset();
        Reset();
        Debug::SetConsoleEnabled(true);
    }
    static void Reset() { test::ResetGameStatics(); }
    // Opens mission `mission` directly, as the mission select leaves the stored settings.
    void Open(int mission) {
        app::Options options;
        options.headless = true;
        options.offline = true;
        options.dataDir = data.path().string();
        // A file name in the fresh temporary folder, which these tests do not create, so no
        // settings come from a configuration on the machine.
        options.configFile = (data / "none.conf").string();
        // Done before the assignment below, which destroys any earlier host.
        taps.Reset();
        host = std::make_unique<app::GameHost>(options);
        // The mission number has to be stored before the scene loads, because one scene serves all
        // missions and builds itself for this number.
        engine().settings().SetInt("Levels", mission);
        engine().LoadScene(scenes::kGameplayScene);
        Frames(1);
    }
    Engine& engine() { return host->engine(); }
    void Frames(int n) {
        // Each step is a sixtieth of a second, so Frames(60) is one second of game time.
        for (int i = 0; i < n; ++i) engine().Frame(kFrame);
    }
    // False covers both a hidden object and a path that does not exist; a renamed object therefore
    // needs its path changed here too.
    bool Shown(const std::string& path) { return engine().Find(path) != nullptr; }
    // Needs an open gameplay scene, since the result is dereferenced at once.
    Level_Manager& Level() { return *engine().FindObjectOfType<Level_Manager>(); }

    // Declared before the host so that it is destroyed after it: the host keeps its data here.
    test::TempDir data;
    std::unique_ptr<app::GameHost> host;
    test::PlayerTaps taps;  // after the host, so that it ends first
};

// The navigation mesh is cached in the player's data folder: the assets are read-only on a phone.
TEST_F(GameplaySceneTest, TheNavigationCacheIsKeptInTheDataFolder) {
    Open(1);
    EXPECT_TRUE(std::filesystem::exists(data / "city.navcache"));
}

// Every solid prop of the city, the street furniture and both environment roots included, has
// a static box collider, a model of its own in the world view, and a hole in the navigation mesh
// where it stands, so that the enemies walk round it.
TEST_F(GameplaySceneTest, EveryPropHasItsColliderAndAModelAndBlocksTheNavigationMesh) {
    Open(1);
    const auto* navigation = engine().Get<NavigationSystem>();
    ASSERT_TRUE(navigation && navigation->navMesh());
    const NavMesh& mesh = *navigation->navMesh();
    int props = 0;
    std::map<std::string, int> kinds;
    for (scenes::Prop* prop : engine().FindObjectsOfType<scenes::Prop>(true)) {
        if (!app::IsSolidProp(prop->kind)) continue;
        SCOPED_TRACE(prop->gameObject().name);
        const auto* box = prop->gameObject().GetComponent<BoxCollider>();
        ASSERT_TRUE(box);
        EXPECT_TRUE(box->isStatic());
        EXPECT_GT(std::min({box->size().x, box->size().y, box->size().z}), 0.05f);
        EXPECT_TRUE(app::HasPropModel(prop->kind)) << prop->kind;
        ++props;
        ++kinds[prop->kind];
        if (prop->kind == "ground") continue;
        // A walk over the mesh from beside the prop straight across it is stopped at its edge
        // (a closed box may hold an unreachable island of mesh inside; what counts is that nothing
        // walks in from the street).
        const Vec3 centre = prop->transform().TransformPoint(box->center());
        const Vec3 half = box->size() * 0.5f;
        int tried = 0;
        for (const Vec3 dir : {Vec3{1, 0, 0}, Vec3{-1, 0, 0}, Vec3{0, 0, 1}, Vec3{0, 0, -1}}) {
            const float reach = std::fabs(dir.x) * half.x + std::fabs(dir.z) * half.z;
            NavMeshHit start, stop;
            if (!mesh.SamplePosition(Vec3{centre.x, 0, centre.z} + dir * (reach + 1.2f), 0.4f, start))
                continue;
            ++tried;
            const Vec3 across = Vec3{centre.x, 0, centre.z} - dir * (reach + 1.2f);
            EXPECT_TRUE(mesh.Raycast(start.position, across, stop)) << prop->kind << " is walked across";
            EXPECT_GT(glm::dot(stop.position - Vec3{centre.x, 0, centre.z}, dir), reach * 0.9f)
                << prop->kind << " at " << centre.x << "," << centre.z << " is walked into";
        }
        EXPECT_GT(tried, 0) << prop->kind << " at " << centre.x << "," << centre.z
                            << " has no street beside it";
    }
    EXPECT_GT(props, 150);
    for (const char* kind : {"building", "car", "crate", "container", "lamp", "bin", "bench", "traffic_light",
                             "wreck", "debris", "barrier"})
        EXPECT_GT(kinds[kind], 0) << kind;
}

// The kill target that wins a mission is the number of enemies its group holds.
TEST_F(GameplaySceneTest, EveryMissionsGroupHoldsAsManyEnemiesAsItsKillTarget) {
    Open(1);
    // One open mission is enough, as the level manager holds the groups of all of them. Index i is
    // mission i + 1.
    for (size_t i = 0; i < kLevelTable.size(); ++i) {
        GameObject* group = Level().L[i].Get();
        ASSERT_NE(group, nullptr) << "mission " << i + 1;
        EXPECT_EQ(static_cast<int>(group->GetComponentsInChildren<AI>(true).size()),
                  kLevelTable[i].totalEnemy)
            << "mission " << i + 1;
    }
}

TEST_F(GameplaySceneTest, AMissionOpensOnItsBriefingWithThePlayerAtItsMarker) {
    Open(4);
    EXPECT_EQ(engine().activeScene().name, scenes::kGameplayScene);
    EXPECT_TRUE(Shown("Canvas/InstructionPanel"));
    EXPECT_FALSE(Shown("Canvas/Hud/CrossHair"));
    EXPECT_TRUE(Shown("envirnment2"));
    EXPECT_FALSE(Shown("envirnment1"));
    GameObject* player = engine().FindWithTag("Player");
    ASSERT_NE(player, nullptr);
    const Vec3 marker = engine().Find("SpawnMarkers/RL4")->transform.position();
    // The tolerance leaves room for the player to move a little in the frame that Open runs.
    EXPECT_NEAR(glm::distance(player->transform.position(), marker), 0, 0.5f);
    EXPECT_EQ(engine().Find("Canvas/Hud/EnemyCount/Count")->GetComponent<Text>()->text, "0/6");

    Frames(400);  // the briefing types itself out
    Text* objective = engine().Find("Canvas/InstructionPanel/Objective")->GetComponent<Text>();
    EXPECT_EQ(
        objective->text,
        "Criminals are going to kidnap a little girl, go the crime spot and save the girl from kidnappers.");
    // Press answers with an empty string on success; otherwise the text it returned appears in the
    // failure.
    ASSERT_EQ(taps.Press(engine(), "BriefingOK"), "");
    Frames(1);
    EXPECT_FALSE(Shown("Canvas/InstructionPanel"));
    EXPECT_TRUE(Shown("Canvas/Hud/CrossHair"));
    EXPECT_TRUE(Shown("EnemyGroups/L4"));
    // With the frame above this makes 61, just over one second, so the clock must be seen to run.
    Frames(60);
    EXPECT_EQ(Level().Timertext->text, "2:49");
}

TEST_F(GameplaySceneTest, EveryMissionStartsWithOneHealthKitThatHealsOnce) {
    Open(2);
    EXPECT_EQ(engine().settings().GetInt("Health"), 1);
    Frames(400);
    ASSERT_EQ(taps.Press(engine(), "BriefingOK"), "");
    Frames(2);
    auto* player = engine().FindWithTag("Player")->GetComponent<PlayerController>();
    // Set directly, so that the heal to 100 is visible and no enemy is needed to cause the damage.
    player->hitPoints = 40;
    ASSERT_EQ(taps.Press(engine(), "HealthKit"), "");
    EXPECT_FLOAT_EQ(player->hitPoints, 100);
    EXPECT_EQ(engine().settings().GetInt("Health"), 0);
    player->hitPoints = 40;
    // The result of the press is left unchecked; what counts is that the health stays at 40.
    taps.Press(engine(), "HealthKit");
    EXPECT_FLOAT_EQ(player->hitPoints, 40);  // none left in this mission
}

TEST_F(GameplaySceneTest, LaterMissionsBriefWithTheirOwnTexts) {
    Open(16);
    // Ten seconds, so that the whole text has been typed before it is read.
    Frames(600);
    const std::string typed = engine().Find("Canvas/InstructionPanel/Objective")->GetComponent<Text>()->text;
    EXPECT_EQ(typed, "The gang's lieutenants meet at the helipad tonight. Catch them all in one place.");
}

TEST_F(GameplaySceneTest, PauseShowsTheEarningsAndResumeGoesOn) {
    Open(1);
    Frames(400);
    ASSERT_EQ(taps.Press(engine(), "BriefingOK"), "");
    Frames(30);
    ASSERT_EQ(taps.Press(engine(), "PauseButton"), "");
    Frames(1);
    EXPECT_TRUE(Shown("Canvas/PausePanel"));
    // rfind with position 0 is a prefix test; the amount after it is left open.
    EXPECT_EQ(
        engine().Find("Canvas/PausePanel/Earning")->GetComponent<Text>()->text.rfind("Your Earning $:", 0),
        0u);
    const float left = Level().time;
    // A full second of frames while paused must leave the countdown untouched; the same number
    // after Resume must lower it.
    Frames(60);
    EXPECT_FLOAT_EQ(Level().time, left);
    ASSERT_EQ(taps.Press(engine(), "Resume"), "");
    Frames(60);
    EXPECT_LT(Level().time, left);
}

// Each mission starts facing down an open street toward its enemies: a body's width of clear way
// for 30 m along the spawn's facing, through the city and both sets of props, never a wall.
TEST_F(GameplaySceneTest, EverySpawnFacesAClearLineOfThirtyMetresTowardItsEnemies) {
    Open(1);
    for (GameObject* props : {Level().envirnment1.Get(), Level().envirnment2.Get()})
        if (props) props->SetActive(true);
    Frames(1);
    for (int n = 1; n <= 20; ++n) {
        SCOPED_TRACE("mission " + std::to_string(n));
        const GameObject* marker = Level().RL[static_cast<size_t>(n - 1)].Get();
        const GameObject* group = Level().L[static_cast<size_t>(n - 1)].Get();
        ASSERT_TRUE(marker && group);
        Vec3 facing = marker->transform.rotation() * Vec3{0, 0, 1};
        facing.y = 0;
        facing = glm::normalize(facing);
        const Vec3 eye = marker->transform.position() * Vec3{1, 0, 1} + Vec3{0, 1.5f, 0};
        RaycastHit hit;
        const bool blocked =
            Physics::SphereCast(eye, 0.4f, facing, 30, LayerMask::kDefaultRaycastLayers, hit);
        EXPECT_FALSE(blocked) << "blocked after " << hit.distance << " m by "
                              << (hit.gameObject() ? hit.gameObject()->name : "?");
        Vec3 toEnemies = group->transform.position() - marker->transform.position();
        toEnemies.y = 0;
        const float off =
            glm::degrees(std::acos(std::clamp(glm::dot(glm::normalize(toEnemies), facing), -1.0f, 1.0f)));
        EXPECT_LE(off, 40) << "faces away from its enemies";
    }
}

TEST_F(GameplaySceneTest, EveryMissionHasItsMarkerAndEnemyGroup) {
    Open(1);
    for (int n = 1; n <= 20; ++n) {
        EXPECT_TRUE(Level().RL[static_cast<size_t>(n - 1)]) << n;
        // Asserted, unlike the marker above, because the next line dereferences it.
        ASSERT_TRUE(Level().L[static_cast<size_t>(n - 1)]) << n;
        EXPECT_EQ(Level().L[static_cast<size_t>(n - 1)]->name, "L" + std::to_string(n));
    }
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

// Adds a fight already under way. Every test calls Fight first, which fills player, and then reads
// the HUD, mostly through TextOf.
class MissionHudTest : public GameplaySceneTest {
  protected:
    // Mission 1 from the briefing's OK on.
    void Fight() {
        Open(1);
        // About 6.7 seconds, for the briefing to finish typing before OK is pressed.
        Frames(400);
        ASSERT_TRUE(app::PressButton(engine(), "BriefingOK"));
        Frames(2);
        player = engine().FindWithTag("Player")->GetComponent<PlayerController>();
    }
    // Gives a marker string when the object is hidden, absent or has no Text, so a comparison
    // fails with a readable message and not with a null access.
    std::string TextOf(const std::string& path) {
        GameObject* o = engine().Find(path);
        return o && o->GetComponent<Text>() ? o->GetComponent<Text>()->text : "(not shown)";
    }
    // Belongs to the scene of the current host, so it is stale once that host is reset and until
    // Fight runs again.
    PlayerController* player = nullptr;
};

TEST_F(MissionHudTest, AHitLowersTheHealthBarFlashesRedAndPointsAtTheAttacker) {
    Fight();
    EXPECT_EQ(TextOf("Canvas/Hud/Health/HealthValue"), "100");
    EXPECT_FALSE(Shown("Canvas/Hud/DamageFlash"));
    const Vec3 eye = player->ViewPosition();
    const Vec3 forward = player->ViewForward();
    // Up cross forward points right in this coordinate system: (0,1,0) x (0,0,1) = (1,0,0).
    // Swapping the operands would put the attacker on the left.
    const Vec3 right = glm::normalize(glm::cross(Vec3{0, 1, 0}, forward));
    // 25 of 100 points are lost, hence the text 75 and the fill 0.75 below.
    player->ApplyDamage(25, eye + right * 10.0f);  // from the right
    Frames(1);
    EXPECT_EQ(TextOf("Canvas/Hud/Health/HealthValue"), "75");
    EXPECT_FLOAT_EQ(engine().Find("Canvas/Hud/Health/HealthBar")->GetComponent<Image>()->fillAmount(), 0.75f);
    ASSERT_TRUE(Shown("Canvas/Hud/DamageFlash"));
    EXPECT_GT(engine().Find("Canvas/Hud/DamageFlash")->GetComponent<Image>()->color.a, 0.3f);
    ASSERT_TRUE(Shown("Canvas/Hud/DamageMarker"));
    const Vec2 marker = engine().Find("Canvas/Hud/DamageMarker")->GetComponent<UiRect>()->offset;
    EXPECT_GT(marker.x, 100);  // right of the crosshair
    // The attacker is at eye height and exactly to the side, so the marker sits level with the
    // crosshair.
    EXPECT_NEAR(marker.y, 0, 20);
    Frames(120);  // the flash and the marker fade
    EXPECT_FALSE(Shown("Canvas/Hud/DamageFlash"));
    EXPECT_FALSE(Shown("Canvas/Hud/DamageMarker"));

    // The kit: its count on the button, and a heal that shows.
    EXPECT_EQ(TextOf("Canvas/Hud/HealthKit/KitCount"), "1");
    ASSERT_TRUE(app::PressButton(engine(), "HealthKit"));
    Frames(1);
    EXPECT_EQ(TextOf("Canvas/Hud/Health/HealthValue"), "100");
    EXPECT_EQ(TextOf("Canvas/Hud/HealthKit/KitCount"), "0");
    EXPECT_TRUE(Shown("Canvas/Hud/HealFlash"));
}

TEST_F(MissionHudTest, TheAmmoCountFollowsTheMagazineAndAnEmptyOneCallsForAReload) {
    Fight();
    auto* weapons = engine().FindObjectOfType<WeaponSet>();
    WeaponBehaviour* gun = weapons->CurrentWeaponBehaviour();
    ASSERT_NE(gun, nullptr);
    EXPECT_EQ(TextOf("Canvas/Hud/Ammo"),
              std::to_string(gun->bulletsLeft) + " / " + std::to_string(gun->ammo));
    EXPECT_FALSE(Shown("Canvas/Hud/ReloadCue"));
    // Emptied directly, without firing, so the reserve stays as it was and can be compared.
    gun->bulletsLeft = 0;
    const int reserve = gun->ammo;
    Frames(1);
    EXPECT_EQ(TextOf("Canvas/Hud/Ammo"), "0 / " + std::to_string(reserve));
    EXPECT_EQ(TextOf("Canvas/Hud/ReloadCue"), "RELOAD");
    gun->StartReload();
    Frames(1);
    EXPECT_EQ(TextOf("Canvas/Hud/ReloadCue"), "RELOADING");
    // The reload time is in seconds, so it is turned into frames, with ten more as a margin: 2.5 s
    // would give 150 + 10 = 160.
    Frames(static_cast<int>(gun->reloadTime * 60) + 10);
    EXPECT_FALSE(Shown("Canvas/Hud/ReloadCue"));
    // Only the magazine part is compared, because a reload may lower the reserve.
    EXPECT_EQ(TextOf("Canvas/Hud/Ammo").rfind(std::to_string(gun->bulletsPerClip) + " / ", 0), 0u);
}

TEST_F(MissionHudTest, TheFailPanelSaysWhyTheMissionFailed) {
    struct Case {
        bool killed;
        const char* line;
    };
    for (const Case c : {Case{true, "YOU DIED"}, Case{false, "TIME UP"}}) {
        SCOPED_TRACE(c.line);
        // A new game for each case, torn down in the destructor's order: host first, then statics.
        host.reset();
        Reset();
        Fight();
        // 500 is far beyond the 100 points of health. The other case leaves 0.01 s on the clock,
        // less than one frame of about 0.0167 s, so the time runs out at once.
        if (c.killed)
            player->ApplyDamage(500);
        else
            Level().time = 0.01f;
        Frames(2);
        ASSERT_TRUE(Shown("Canvas/FailPanel"));
        EXPECT_EQ(TextOf("Canvas/FailPanel/Reason"), c.line);
        EXPECT_TRUE(app::PressButton(engine(), "Restart"));  // its buttons still take presses
    }
}

TEST_F(MissionHudTest, AKillShowsTheSkullThroughItsAnimationAndItFadesWithinASecond) {
    Fight();
    auto* registry = engine().FindObjectOfType<NpcRegistry>();
    // Two enemies are needed because kill is called twice, each time on whoever is first in the
    // registry.
    ASSERT_GE(registry->Npcs.size(), 2u);
    GameObject* skull = Level().skull.Get();
    ASSERT_NE(skull, nullptr);
    auto kill = [&] {
        NpcState* npc = registry->Npcs.front().Get();
        // The hit is credited to the player, so it counts as the player's kill.
        npc->gameObject().GetComponent<NpcDamage>()->ApplyDamage(1000,
                                                                 DamageSource::Player(&player->gameObject()));
    };
    kill();
    Frames(12);  // the animation's event, then 0.1 s
    EXPECT_TRUE(skull->activeSelf());
    // Kept as the reference for the fade, which is checked as a drop from this value.
    const float fullAlpha = skull->GetComponent<Image>()->color.a;
    EXPECT_GT(fullAlpha, 0.9f);
    Frames(30);  // 0.7 s after the kill: fading
    EXPECT_TRUE(skull->activeSelf());
    EXPECT_LT(skull->GetComponent<Image>()->color.a, fullAlpha);
    // A second kill 0.7 s after the first: its popup stays its own 1.2 s, whatever the first
    // popup's hide was due to do.
    kill();
    // 12 + 30 + 48 = 90 frames since the first kill. Its own 1.2 s ended at frame 72, so a hide
    // left over from it would already have removed the second popup.
    Frames(48);  // 1.5 s after the first kill, 0.8 s after the second
    EXPECT_TRUE(Shown("Canvas/Hud/KillPopup"));
    EXPECT_TRUE(skull->activeSelf());
    // 48 + 42 = 90 frames since the second kill, past its 1.2 s.
    Frames(42);  // 1.5 s after the second kill
    EXPECT_FALSE(Shown("Canvas/Hud/KillPopup"));
    EXPECT_FALSE(skull->activeSelf());
}

}  // namespace
}  // namespace velmora
