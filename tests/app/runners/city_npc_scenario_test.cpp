// The enemies in the game's own city and missions, watched every frame by an observer that reads
// where each NPC stands and what it does: none ever stands inside a building, a car or a crate;
// none runs on the spot for long while it sees its target; zombies reach a player who stands
// still; guards come for a shot they only heard. Each mission is a test of its own, played by
// the bot in headless frames that take no real time.
// ctest labels: slow
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <deque>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ai/ai.h"
#include "app/bot/bot.h"
#include "app/runners/game_host.h"
#include "earnings/api_manager.h"
#include "level/level_manager.h"
#include "platform/core/log.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/storage/settings_file.h"
#include "scenes/scene_props.h"
#include "shooter/masks.h"
#include "shooter/npc_registry.h"
#include "shooter/player_controller.h"
#include "support/game_statics.h"
#include "support/temp_dir.h"

namespace velmora::app {
namespace {

constexpr float kFrame = 1.0f / 60;

// What blocks the player and the shots, as the scene placed it: the boxes of buildings, walls,
// cars and crates that are switched on in this mission.
struct Solid {
    std::string name;
    Vec3 min, max;
};

std::vector<Solid> SolidsOf(Engine& engine) {
    std::vector<Solid> solids;
    for (scenes::Prop* prop : engine.FindObjectsOfType<scenes::Prop>()) {
        if (prop->kind == "ground" || prop->kind == "zone" || prop->kind == "marker") continue;
        const auto* box = prop->gameObject().GetComponent<BoxCollider>();
        if (!box || box->isTrigger()) continue;
        const Vec3 centre = prop->transform().TransformPoint(box->center());
        const Vec3 half = box->size() * prop->transform().lossyScale() * 0.5f;
        solids.push_back({prop->gameObject().name, centre - half, centre + half});
    }
    return solids;
}

// Every NPC's track while it walks or runs with its target in sight: how long it has made less
// than 0.4 m of headway over the last 2 s.
struct Track {
    std::deque<std::pair<float, Vec3>> window;  // (time, position) while chasing in sight
    float stuckFor = 0;
    float worstStuck = 0;
};

class CityNpcScenario : public ::testing::TestWithParam<int> {
  protected:
    CityNpcScenario() {
        Debug::SetConsoleEnabled(false);
        test::ResetGameStatics();
    }
    ~CityNpcScenario() override {
        host.reset();
        test::ResetGameStatics();
        Debug::SetConsoleEnabled(true);
    }

    // A store in which the missions before `mission` are won and the rifle is owned, as a player
    // who got there has it; then the game, and the bot that plays it.
    void Open(int mission, bool idle) {
        auto store = OpenSettingsFile(data / "settings.db");
        store->SetInt("Unlock", mission - 1);
        store->SetInt("UnlockStatus", mission - 1);
        store->SetInt("Gun0", 1);
        store->SetInt("Gun3", 1);
        store.reset();
        Options o;
        o.headless = true;
        o.offline = true;
        o.dataDir = data.path().string();
        o.configFile = (data / "none.conf").string();
        host = std::make_unique<GameHost>(o);
        BotOptions options;
        options.mission = mission;
        options.idle = idle;
        options.retries = 0;
        bot = std::make_unique<Bot>(host->engine(), options);
        bot->onMissionFinished = [this](const MissionResult& r) { result = r; };
        host->Boot();
    }
    Engine& engine() { return host->engine(); }
    bool Fighting() {
        return Level_Manager::levelmanager && Apis::ApiManager::Instance().isGameStartted && !result;
    }
    // One frame: the bot thinks, then the game runs (once a background load is ready, as the runners do).
    void Step() {
        bot->Think();
        engine().AwaitLoads();
        engine().Frame(kFrame);
    }
    bool StepUntilFighting() {
        for (int i = 0; i < 60 * 120 && !Fighting(); ++i) Step();
        return Fighting();
    }
    std::vector<AI*> LiveNpcs() {
        std::vector<AI*> npcs;
        if (auto* registry = engine().FindObjectOfType<NpcRegistry>())
            for (const auto& ref : registry->Npcs)
                if (auto* ai = dynamic_cast<AI*>(ref.Get()); ai && ai->gameObject().activeInHierarchy())
                    npcs.push_back(ai);
        return npcs;
    }
    static int AnimState(const AI& ai) {
        return ai.AnimatorComponent ? ai.AnimatorComponent->GetInteger("AnimState") : 0;
    }
    GameObject* Player() { return engine().FindWithTag("Player"); }

    test::TempDir data;
    std::unique_ptr<GameHost> host;
    std::unique_ptr<Bot> bot;
    std::optional<MissionResult> result;
};

std::string MissionName(const ::testing::TestParamInfo<int>& info) {
    return "Mission" + std::string(info.param < 10 ? "0" : "") + std::to_string(info.param);
}

// The bot fights the mission through; every frame, no NPC stands inside a solid, and none that
// walks or runs with its target in sight makes under 0.4 m of headway in 2 s for more than 3 s.
TEST_P(CityNpcScenario, NoEnemyWalksThroughSolidsOrRunsOnTheSpot) {
    const int mission = GetParam();
    Open(mission, /*idle=*/false);
    ASSERT_TRUE(StepUntilFighting()) << "mission " << mission << " never started";
    const std::vector<Solid> solids = SolidsOf(engine());
    ASSERT_GT(solids.size(), 30u);  // the buildings and walls at least

    std::map<const AI*, Track> tracks;
    std::map<std::string, int> insideFrames;  // NPC in solid -> frames
    for (int frame = 0; frame < 60 * 240 && !result; ++frame) {
        Step();
        if (!Fighting()) continue;
        const float now = static_cast<float>(engine().time.time);
        for (AI* npc : LiveNpcs()) {
            const Vec3 at = npc->transform().position();
            for (const Solid& s : solids) {
                // The centre of its feet strictly inside the box, below its top.
                const float m = 0.05f;
                if (at.x > s.min.x + m && at.x < s.max.x - m && at.z > s.min.z + m && at.z < s.max.z - m &&
                    at.y < s.max.y - m)
                    ++insideFrames[npc->gameObject().name + " in " + s.name];
            }
            Track& t = tracks[npc];
            const int anim = AnimState(*npc);
            const bool chasingInSight = npc->target && npc->targetVisible && (anim == 1 || anim == 2);
            if (!chasingInSight) {
                t.window.clear();
                t.stuckFor = 0;
                continue;
            }
            t.window.emplace_back(now, at);
            while (t.window.size() > 1 && now - t.window[1].first >= 2) t.window.pop_front();
            const bool fullWindow = now - t.window.front().first >= 2 - 1e-3f;
            if (fullWindow && glm::distance(t.window.front().second, at) < 0.4f) {
                t.stuckFor += kFrame;
                t.worstStuck = std::max(t.worstStuck, t.stuckFor);
            } else {
                t.stuckFor = 0;
            }
        }
    }
    ASSERT_TRUE(result) << "mission " << mission << " did not end within four minutes";
    for (const auto& [what, frames] : insideFrames) ADD_FAILURE() << what << " for " << frames << " frames";
    for (const auto& [npc, t] : tracks)
        EXPECT_LE(t.worstStuck, 3.0f)
            << "an NPC ran on the spot in sight of its target for " << t.worstStuck << " s";
}

INSTANTIATE_TEST_SUITE_P(EveryMission, CityNpcScenario, ::testing::Range(1, 21), MissionName);

// A player who stands still where the mission puts them is reached: every zombie comes within
// striking distance while the player lives, and their blows hurt.
class ZombieScenario : public CityNpcScenario {};

TEST_P(ZombieScenario, ZombiesReachAPlayerWhoStandsStill) {
    const int mission = GetParam();
    Open(mission, /*idle=*/true);
    ASSERT_TRUE(StepUntilFighting());
    auto* body = Player()->GetComponent<PlayerController>();
    ASSERT_NE(body, nullptr);
    std::map<const AI*, float> nearest;
    for (AI* npc : LiveNpcs()) nearest[npc] = 1e9f;
    ASSERT_FALSE(nearest.empty());
    // The player takes the blows and stands on (healed each frame), until every zombie has come
    // or long enough for the farthest one to have run across the whole city.
    float hurt = 0;
    auto allIn = [&] {
        for (const auto& [npc, d] : nearest)
            if (d > 4.0f) return false;
        return true;
    };
    for (int frame = 0; frame < 60 * 90 && Fighting() && !allIn(); ++frame) {
        Step();
        hurt += body->maximumHitPoints - body->hitPoints;
        body->hitPoints = body->maximumHitPoints;
        const Vec3 feet = Player()->transform.position();
        for (auto& [npc, d] : nearest) {
            const Vec3 at = npc->transform().position();
            d = std::min(d, std::hypot(at.x - feet.x, at.z - feet.z));
        }
    }
    EXPECT_GT(hurt, 0);
    int far = 0;
    for (const auto& [npc, d] : nearest) far += d > 4.0f;
    // The first ones in take the places round the player; the rest press in right behind them.
    EXPECT_EQ(far, 0) << far << " of " << nearest.size() << " zombies never came within 4 m";
}

INSTANTIATE_TEST_SUITE_P(EveryZombieMission, ZombieScenario, ::testing::Values(1, 8, 10, 11, 13, 15, 17, 19),
                         MissionName);

// Guards that cannot see the player come running at the sound of a shot fired behind cover.
TEST_F(CityNpcScenario, GuardsComeForAShotFiredBehindCover) {
    Open(3, /*idle=*/true);
    ASSERT_TRUE(StepUntilFighting());
    for (int i = 0; i < 120; ++i) Step();  // the guards settle
    std::vector<AI*> guards = LiveNpcs();
    ASSERT_FALSE(guards.empty());
    ASSERT_FALSE(guards.front()->huntPlayer);
    Vec3 centre{0, 0, 0};
    for (AI* g : guards) centre += g->transform().position() / static_cast<float>(guards.size());

    // A spot within hearing of them all that none of them can see: a building between.
    PhysicsWorld* world = engine().Get<PhysicsWorld>();
    auto* body = Player()->GetComponent<PlayerController>();
    const float eye = 1.6f;
    std::optional<Vec3> cover;
    for (float r = 12; r <= 40 && !cover; r += 2)
        for (int k = 0; k < 72 && !cover; ++k) {
            const float a = glm::radians(5.0f * static_cast<float>(k));
            const Vec3 spot = centre + Vec3{r * std::cos(a), 0, r * std::sin(a)};
            RaycastHit below;
            if (!world->Raycast(spot + Vec3{0, 30, 0}, -kUp, 40, Masks::kPlayerShots, below) ||
                below.gameObject()->name != "Ground")
                continue;  // on a roof or a prop
            // Hidden behind something wider than the player's body (a lamp post between hides
            // the line to the eyes, not the shoulders): the lines to both shoulders are cut too.
            bool hidden = true;
            for (AI* g : guards) {
                const Vec3 from = g->EyePoint();
                const Vec3 toSpot = spot - from;
                const Vec3 side = glm::normalize(Vec3{-toSpot.z, 0, toSpot.x}) * 0.5f;
                hidden = hidden && glm::distance(g->transform().position(), spot) < g->listenRange - 2;
                for (const Vec3& offset : {Vec3{0, 0, 0}, side, -side}) {
                    RaycastHit hit;
                    hidden = hidden &&
                             world->Linecast(from, spot + offset + Vec3{0, eye, 0}, Masks::kBlastCover, hit);
                }
            }
            if (hidden) cover = spot;
        }
    ASSERT_TRUE(cover) << "no hidden spot near the guards";
    body->Teleport(*cover + Vec3{0, 1, 0}, Quat{1, 0, 0, 0});
    for (int i = 0; i < 30; ++i) Step();
    for (AI* g : guards) EXPECT_FALSE(g->targetVisible) << g->gameObject().name << " sees the player";

    std::map<const AI*, float> before;
    for (AI* g : guards) before[g] = glm::distance(g->transform().position(), *cover);
    // The player fires, as a player does: the fire control held for a moment.
    for (int i = 0; i < 20; ++i) {
        engine().input.SetButton("Fire", true);
        Step();
    }
    engine().input.SetButton("Fire", false);
    for (AI* g : guards)
        EXPECT_TRUE(g->heardPlayer || g->targetVisible) << g->gameObject().name << " heard nothing";
    for (int i = 0; i < 60 * 4; ++i) Step();
    for (AI* g : guards) {
        if (!g->gameObject().activeInHierarchy()) continue;
        EXPECT_LT(glm::distance(g->transform().position(), *cover), before[g] - 3)
            << g->gameObject().name << " did not come for the shot";
    }
}

}  // namespace
}  // namespace velmora::app
