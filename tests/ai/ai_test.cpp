// The NPC brain's set-up: what enabling and creation do, the start-up routine's choice of first
// behaviour, an NPC off the navigation mesh, the spawn chance, re-enabling, and the debug markers.
#include "ai/ai.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "ai_scene.h"

namespace velmora::testing {
namespace {

// Checks how an NPC's AI comes to life: the fields filled by enabling, the first behaviour chosen,
// what switching off and on restarts, and how thinking passes are spread over frames. A test bakes
// its ground after placing the boxes, since the mesh takes in only what stands by then, builds
// NPCs whose values are set before they wake, steps frames of 1/60 s and reads the AI's public
// fields. The time run matters: enabling fills fields at once, the registry is joined in the first
// frame, and the start-up routine acts after a wait of 0.1 s.
class AiSetupTest : public AiScene {};

TEST_F(AiSetupTest, EnablingSetsTheBrainUpWithItsTwoSoundSourcesAndTheSightMask) {
    Ground();
    Bake();
    Player({0, 0, -10});
    AudioClipPtr joke = Clip("joke", 3.5f);
    AI* ai = Npc("Guard", {2, 0, 3}, [&](AI& a) {
        a.jokeFx = joke;
        a.footStepVol = 0.3f;
        a.vocalVol = 0.6f;
        a.attackRange = 22;
    });

    // No frame has run yet, so whatever is checked from here to the sound sources was filled by
    // enabling alone.
    EXPECT_EQ(ai->myTransform.Get(), &ai->gameObject());
    EXPECT_EQ(ai->startPosition, (Vec3{2, 0, 3}));
    EXPECT_FLOAT_EQ(ai->attackedTime, -16);
    EXPECT_FLOAT_EQ(ai->timeout, 0);
    // The expected value equals minus twice the 3.5 s length of the joke clip given above.
    EXPECT_FLOAT_EQ(ai->jokePlaying, -7);
    EXPECT_EQ(ai->searchMask, 1059841u);
    EXPECT_FLOAT_EQ(ai->attackRangeAmt, 22);
    EXPECT_EQ(ai->playerObj.Get(), player);
    EXPECT_EQ(ai->playerTransform.Get(), player);
    EXPECT_EQ(ai->FPSWalker.Get(), rig.movement);
    EXPECT_EQ(ai->PlayerWeaponsComponent.Get(), rig.weapons);
    EXPECT_EQ(ai->NPCAttackComponent.Get(), ai->GetComponent<NpcAttack>());
    EXPECT_EQ(ai->CharacterDamageComponent.Get(), ai->GetComponent<NpcDamage>());
    EXPECT_EQ(ai->colliders.size(), 2u);  // the body and the head
    ASSERT_TRUE(ai->objectWithAnims);
    EXPECT_EQ(ai->objectWithAnims->name, "Model");
    EXPECT_EQ(ai->AnimatorComponent.Get(), ai->objectWithAnims->GetComponent<Animator>());

    // The order of the list counts: footsteps first, voice second. The two volumes set above
    // differ, so swapped sources would fail.
    const std::vector<AudioSource*> sources = ai->gameObject().GetComponents<AudioSource>();
    ASSERT_EQ(sources.size(), 2u);
    EXPECT_EQ(sources[0], ai->footstepsFx.Get());
    EXPECT_EQ(sources[1], ai->vocalFx.Get());
    EXPECT_FLOAT_EQ(sources[0]->volume, 0.3f);
    EXPECT_FLOAT_EQ(sources[1]->volume, 0.6f);
    for (const AudioSource* s : sources) {
        EXPECT_FLOAT_EQ(s->spatialBlend, 1);
        EXPECT_FLOAT_EQ(s->pitch, 1);
        EXPECT_FLOAT_EQ(s->dopplerLevel, 0);
        EXPECT_TRUE(s->bypassEffects && s->bypassListenerEffects && s->bypassReverbZones);
        EXPECT_FLOAT_EQ(s->maxDistance, 10);
        EXPECT_EQ(s->rolloffMode, RolloffMode::Linear);
        EXPECT_FALSE(s->playOnAwake);
    }

    // On its first frame it joins the registry on "NPC Manager".
    Frames(1);
    EXPECT_EQ(ai->NPCMgrObj.Get(), &registry->gameObject());
    ASSERT_EQ(registry->Npcs.size(), 1u);
    EXPECT_EQ(registry->Npcs[0], ai);
    EXPECT_EQ(ai->agent.Get(), ai->GetComponent<NavMeshAgent>());

    // Switched off and on, it keeps its two sources rather than gaining two more.
    ai->gameObject().SetActive(false);
    ai->gameObject().SetActive(true);
    EXPECT_EQ(ai->gameObject().GetComponents<AudioSource>().size(), 2u);
}

TEST_F(AiSetupTest, AnNpcOffTheNavigationMeshSaysSoOnceAndNeverMoves) {
    // The capture has to exist before the NPC does, or an early message would go uncounted.
    Debug::LogCapture log;
    Ground(20);
    Bake();
    Player({0, 0, -5});
    // The ground reaches only 10 m from the origin, so x = 40 is well off the mesh.
    AI* ai = Npc("Lost", {40, 0, 0});
    Frames(6);  // 0.1 s
    EXPECT_EQ(log.Count(kNoNavmeshMessage), 0);
    Frames(4);  // the 0.1 s wait and one more frame
    EXPECT_EQ(log.Count(kNoNavmeshMessage), 1);

    RunFor(5);
    EXPECT_EQ(log.Count(kNoNavmeshMessage), 1);
    EXPECT_EQ(ai->transform().position(), (Vec3{40, 0, 0}));
    EXPECT_FLOAT_EQ(ai->spawnTime, 0);  // the start-up routine ended before its step 4
    EXPECT_FLOAT_EQ(ai->stepInterval, 0);
    // The routine has to end rather than keep waiting for a mesh, so nothing owned by this NPC is
    // left in the scheduler.
    EXPECT_EQ(engine.routines().CountOwnedBy(ai), 0);
}

TEST_F(AiSetupTest, AnNpcOnTheMeshStartsItsBehaviourAfterATenthOfASecond) {
    Debug::LogCapture log;
    Ground();
    Bake();
    Player({0, 0, -20});
    AI* ai = Npc("Guard", {0, 0, 5}, [](AI& a) { a.factionNum = 1; });
    RunFor(0.5f);
    EXPECT_EQ(log.Count(kNoNavmeshMessage), 0);
    // The 0.1 s wait can end only on a frame boundary, and the tolerance, 0.09 to 0.15 s, takes in
    // a few frames around it.
    EXPECT_NEAR(ai->spawnTime, 0.12f, 0.03f);
    EXPECT_FLOAT_EQ(ai->speedAmt, 0);  // a guard at its spot stands
    EXPECT_TRUE(ai->agent->isStopped);
    EXPECT_FLOAT_EQ(ai->agent->acceleration, 60);
    EXPECT_TRUE(ai->agent->isOnNavMesh());
    // The start-up routine, the watch and the two side routines (the model is its own child).
    EXPECT_EQ(engine.routines().CountOwnedBy(ai), 3);
}

// A probe that looks at the registry during the NPC's first frame, after the NPC's creation step.
class RegistryProbe : public Component {
  public:
    NpcRegistry* registry = nullptr;
    // The reference empties once the NPC is destroyed, so Update stops looking and both flags keep
    // their last values.
    Ref<AI> watched;
    // Sticky: once the NPC has been seen in the registry this stays true, even if a later frame no
    // longer finds it there.
    bool listed = false;
    bool removalAsked = false;
    void Update() override {
        if (AI* ai = watched.Get()) {
            for (const Ref<NpcState>& n : registry->Npcs) listed = listed || n == ai;
            // Removal is a request first: the NPC still exists in the frame that asks for it,
            // which is what lets the probe read the flag.
            removalAsked = ai->gameObject().IsDestroyRequested();
        }
    }
};

struct SpawnChanceCase {
    const char* name;
    float chance;
    bool stays;
    friend void PrintTo(const SpawnChanceCase& c, std::ostream* os) { *os << c.name; }
};

class AiSpawnChance : public AiScene, public ::testing::WithParamInterface<SpawnChanceCase> {};

TEST_P(AiSpawnChance, TheNpcRegistersFirstAndStaysOnlyWhenTheDrawAllowsIt) {
    Ground();
    Bake();
    Player({0, 0, -10});
    // Chances of 1 and 0 make the outcome of the draw certain, so the test needs no fixed random
    // seed.
    AI* ai = Npc("Maybe", {0, 0, 5}, [&](AI& a) { a.randomSpawnChance = GetParam().chance; });
    RegistryProbe* probe = nullptr;
    engine.Instantiate([&](Engine& e) {
        GameObject* o = e.CreateObject("Probe");
        probe = o->AddComponent<RegistryProbe>();
        probe->registry = registry;
        probe->watched = ai;
        return o;
    });
    // The raw pointer must not be used once the NPC may be gone; this reference turns false
    // instead, and the check after the one-second run relies on that.
    Ref<AI> npc = ai;
    Frames(1);
    EXPECT_TRUE(probe->listed);  // registered before the draw removed it
    EXPECT_EQ(probe->removalAsked, !GetParam().stays);
    RunFor(1);
    EXPECT_EQ(bool(npc), GetParam().stays);
    EXPECT_EQ(registry->Count(), GetParam().stays ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(AiChances, AiSpawnChance,
                         ::testing::Values(SpawnChanceCase{"Always", 1.0f, true},
                                           SpawnChanceCase{"Never", 0.0f, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Which behaviour the start-up routine picks from the waypoint set-up.
struct FirstBehaviourCase {
    const char* name;
    bool standWatch;
    bool withGroup;
    // Counts from one: 2 names the point at index 1, (-8, 0, 8), while 1 names index 0, which the
    // test empties.
    int firstWaypoint;
    bool patrols;  // else it guards its start position
    friend void PrintTo(const FirstBehaviourCase& c, std::ostream* os) { *os << c.name; }
};

class AiFirstBehaviour : public AiScene, public ::testing::WithParamInterface<FirstBehaviourCase> {};

TEST_P(AiFirstBehaviour, PatrolsFromTheNamedWaypointOrGuardsWhereItStands) {
    const FirstBehaviourCase& c = GetParam();
    Ground();
    Bake();
    Player({0, 0, -25});
    WaypointGroup* route = nullptr;
    GameObject* second = nullptr;
    if (c.withGroup) {
        route = Route({{8, 0, 8}, {-8, 0, 8}});
        second = route->At(1);
        route->wayPoints[0] = nullptr;  // a waypoint left out in the scene
    }
    AI* ai = Npc("Npc", {0, 0, 0}, [&](AI& a) {
        a.factionNum = 1;
        a.standWatch = c.standWatch;
        a.waypointGroup = route;
        a.firstWaypoint = c.firstWaypoint;
        a.walkSpeed = 3;
    });
    // Long enough for the 0.1 s start-up wait to pass and the behaviour to be chosen, yet too
    // short for the NPC to get far.
    RunFor(0.3f);
    if (c.patrols) {
        EXPECT_EQ(ai->curWayPoint.Get(), second);
        // A patrolling NPC's start position moves to its first waypoint; a guarding one keeps the
        // place where it was built.
        EXPECT_EQ(ai->startPosition, second->transform.position());
        EXPECT_LT(Across(ai->agent->destination(), second->transform.position()), 0.3f);
    } else {
        EXPECT_FALSE(ai->curWayPoint);
        EXPECT_EQ(ai->startPosition, (Vec3{0, 0, 0}));
    }
    // The waypoint is about 11.3 m from the origin. At 3 m/s four seconds allow up to 12 m, so
    // ending within 4 m of it shows a real walk without demanding arrival.
    RunFor(4);
    if (c.patrols)
        EXPECT_LT(Across(ai->transform().position(), second->transform.position()), 4.0f);
    else
        EXPECT_LT(Across(ai->transform().position(), {0, 0, 0}), 0.5f);
}

// StandWatchSet has a group and a usable second waypoint, so standWatch alone must keep it at its
// post. FirstWaypointEmpty has a group too, but the point it names is null, and it must guard
// rather than go on to the next one.
INSTANTIATE_TEST_SUITE_P(AiRoutes, AiFirstBehaviour,
                         ::testing::Values(FirstBehaviourCase{"NoGroup", false, false, 1, false},
                                           FirstBehaviourCase{"StandWatchSet", true, true, 2, false},
                                           FirstBehaviourCase{"FirstWaypointEmpty", false, true, 1, false},
                                           FirstBehaviourCase{"SecondWaypoint", false, true, 2, true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct ReEnableCase {
    const char* name;
    bool spawned;
    friend void PrintTo(const ReEnableCase& c, std::ostream* os) { *os << c.name; }
};

class AiReEnable : public AiScene, public ::testing::WithParamInterface<ReEnableCase> {};

TEST_P(AiReEnable, OnlyAnNpcTheSpawnerDidNotMakeStartsAgainFromWhereItStands) {
    Ground();
    Bake();
    Player({0, 0, -25});
    AI* ai = Npc("Npc", {0, 0, 0}, [&](AI& a) {
        a.factionNum = 1;
        a.spawned = GetParam().spawned;
    });
    // Enabling does not start the routine for a spawned NPC, so without this call spawnTime would
    // stay 0 and the assertion below would stop the test.
    if (GetParam().spawned) ai->StartCoroutine(ai->SpawnNPC());  // as the spawner does
    RunFor(1);
    const float firstStart = ai->spawnTime;
    ASSERT_GT(firstStart, 0);

    ai->gameObject().SetActive(false);
    // The move is made while the NPC is off, so the new start position can only have been read
    // when it was enabled again. Both cases expect that; they differ in whether the start-up
    // routine runs again.
    ai->transform().SetPosition({5, 0, 5});
    ai->gameObject().SetActive(true);
    EXPECT_EQ(ai->startPosition, (Vec3{5, 0, 5}));
    RunFor(1);
    if (GetParam().spawned) {
        EXPECT_FLOAT_EQ(ai->spawnTime, firstStart);
        EXPECT_EQ(engine.routines().CountOwnedBy(ai), 0);
    } else {
        // The first start came about 0.1 s into the first second and the second one about 0.1 s
        // after re-enabling, so they lie roughly 1 s apart; 0.9 leaves room for frame rounding.
        EXPECT_GT(ai->spawnTime, firstStart + 0.9f);
        EXPECT_GT(engine.routines().CountOwnedBy(ai), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(AiMakers, AiReEnable,
                         ::testing::Values(ReEnableCase{"PlacedInTheScene", false},
                                           ReEnableCase{"Spawned", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AiSetupTest, InitializeAnimSetsTheFastPassFlagOnceInALifeAndClearsItAfterwards) {
    Ground();
    Bake();
    AI* ai = Npc("Npc", {0, 0, 0}, [](AI& a) { a.factionNum = 1; });
    // No frame is stepped in this test, so only these three calls move the flags: the first raises
    // both, the second lowers animInit, and the third must not raise it again.
    ai->InitializeAnim();
    EXPECT_TRUE(ai->animInit);
    EXPECT_TRUE(ai->animInitialized);
    ai->InitializeAnim();
    EXPECT_FALSE(ai->animInit);
    ai->InitializeAnim();
    EXPECT_FALSE(ai->animInit);
    EXPECT_TRUE(ai->animInitialized);
}

TEST_F(AiSetupTest, DebugMarkersAreDataAndColourTheSightLineByWhatBlocksIt) {
    Ground();
    Box("Crate", {0, 1, 5}, {2, 2, 0.5f});
    Bake();
    Player({0, 0, 10});
    AI* ai = Npc("Npc", {0, 0, 0}, [](AI& a) { a.factionNum = 1; });
    Frames(2);

    Gizmos gizmos;
    ai->OnDrawGizmos(gizmos);
    EXPECT_TRUE(gizmos.spheres.empty() && gizmos.lines.empty());  // only when asked for

    ai->drawDebugGizmos = true;
    // Sight values are set by hand because only two frames have run, less than the 0.1 s start-up
    // wait, and the NPC has not begun to look for itself.
    ai->target = player;
    ai->targetEyeHeight = 0.5f;
    ai->lastVisibleTargetPosition = player->transform.position();
    ai->OnDrawGizmos(gizmos);
    ASSERT_EQ(gizmos.spheres.size(), 6u);
    ASSERT_EQ(gizmos.lines.size(), 2u);
    EXPECT_EQ(gizmos.lines[0].color, Color::Red());  // the crate is in the way
    EXPECT_EQ(gizmos.lines[0].to, player->transform.position());
    EXPECT_EQ(gizmos.spheres[0].center, ai->transform().position());
    EXPECT_NEAR(gizmos.spheres[1].center.y, ai->transform().position().y + ai->eyeHeight, 1e-4f);
    EXPECT_FLOAT_EQ(gizmos.spheres[0].radius, 0.2f);

    // Emptied so that the line count below is that of a single draw.
    gizmos.Clear();
    // From the origin to (4, 10) the line passes the crate's depth at about x = 2, clear of its
    // side at x = 1, so the colour must change.
    PlacePlayer({4, 0, 10});
    Frames(2);
    ai->lastVisibleTargetPosition = player->transform.position();
    ai->OnDrawGizmos(gizmos);
    ASSERT_EQ(gizmos.lines.size(), 2u);
    EXPECT_EQ(gizmos.lines[0].color, Color::Green());
}

}  // namespace
}  // namespace velmora::testing

namespace velmora::testing {
namespace {

// NPCs woken together do not all think in one frame: each keeps passes 0.3 s apart, and their
// passes fall in many different frames of those 0.3 s. A pass is seen by its write of the
// effective range, which a guard with nobody in reach makes on every pass.
TEST_F(AiSetupTest, NpcsWokenTogetherThinkInTheirOwnPhasesAtTheirOwnPace) {
    Ground(80);
    Bake();
    // The nearest guard stands at (7, 7), almost 40 m away, far beyond the attack range of 5.
    Player({35, 0, 35});
    std::vector<AI*> guards;
    for (int i = 0; i < 36; ++i)
        guards.push_back(Npc("Guard" + std::to_string(i),
                             {static_cast<float>(i % 6) * 3 - 8, 0, static_cast<float>(i / 6) * 3 - 8},
                             [](AI& a) {
                                 a.standWatch = true;
                                 a.attackRange = 5;
                             }));
    RunFor(1);
    std::vector<std::vector<int>> passes(guards.size());
    std::map<int, int> perFrame;
    for (int frame = 0; frame < 120; ++frame) {
        // A marker no real range can equal: a value of 0 or more after the frame means a pass
        // wrote it in that very frame. It has to be reset before every frame, or one pass would be
        // counted again in the next.
        for (AI* g : guards) g->attackRangeAmt = -1;
        Frames(1);
        for (size_t i = 0; i < guards.size(); ++i)
            if (guards[i]->attackRangeAmt >= 0) {
                passes[i].push_back(frame);
                ++perFrame[frame];
            }
    }
    for (size_t i = 0; i < guards.size(); ++i) {
        SCOPED_TRACE(guards[i]->gameObject().name);
        // 120 frames hold at least six passes 18 or 19 frames apart. Being an assertion, it also
        // ends the test before front() below could meet an empty list.
        ASSERT_GE(passes[i].size(), 6u);
        // 0.3 s is 18 frames at 60 a second; one frame either way allows for rounding.
        for (size_t k = 1; k < passes[i].size(); ++k) EXPECT_NEAR(passes[i][k] - passes[i][k - 1], 18, 1);
    }
    int busiest = 0;
    for (const auto& [frame, count] : perFrame) busiest = std::max(busiest, count);
    // Evenly spread, 36 guards over 18 frames would make two passes a frame; thinking in step
    // would make 36. Eight tolerates uneven phases but not bunching.
    EXPECT_LE(busiest, 8) << "NPCs bunch up in one frame";
    std::set<int> phases;
    // The phase is the first pass's place in the 18-frame cycle, so a first pass in frame 18
    // counts as phase 0. At least 12 of the 18 places must be taken.
    for (const auto& p : passes) phases.insert(p.front() % 18);
    EXPECT_GE(phases.size(), 12u);
}

}  // namespace
}  // namespace velmora::testing
