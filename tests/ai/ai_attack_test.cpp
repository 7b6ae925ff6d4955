// Chase and attack: the hunter that crosses the map, the range and angle a shot needs, a shot's
// timing and the hold after it, losing a target and giving up with the alert line once per such
// engagement, taunts, a fight between NPCs, the timed turn, and the settling second.
#include "ai/ai.h"

#include <gtest/gtest.h>

#include <ostream>

#include "ai_scene.h"

namespace velmora::testing {
namespace {

class AiAttackTest : public AiScene {
  protected:
    // Counts the shots an NPC's weapon made, with the distance and facing error at each.
    struct ShotLog {
        struct Shot {
            float time, distance, facingError;
        };
        std::vector<Shot> shots;
    };
    std::shared_ptr<ShotLog> LogShots(AI& ai) {
        auto log = std::make_shared<ShotLog>();
        AI* self = &ai;
        ai.NPCAttackComponent->onFired.AddListener([this, log, self](const ShotResult&) {
            const Vec3 at =
                self->target ? self->target->transform.position() : self->lastVisibleTargetPosition;
            log->shots.push_back({Now(), glm::distance(self->transform().position(), at),
                                  FacingError(*self, self->lastVisibleTargetPosition)});
        });
        return log;
    }
};

TEST_F(AiAttackTest, AHunterCrossesTheMapAndFiresOnlyInsideShootRangeAndAngle) {
    Box("Ground", {0, -0.5f, 0}, {20, 1, 130});
    Bake();
    Animated();
    Player({0, 0, 55});
    AI* zombie = Npc(
        "Zombie", {0, 0, -55},
        [](AI& a) {
            a.huntPlayer = true;
            a.factionNum = 1;  // whatever the scene set, a hunter is of faction 2
            a.attackRange = 30;
            a.runSpeed = 6;
            a.shootRange = 2.5f;
            a.shootAngle = 10;
        },
        90);
    auto shots = LogShots(*zombie);

    RunFor(0.5f);
    EXPECT_EQ(zombie->factionNum, 2);
    EXPECT_FLOAT_EQ(zombie->attackRange, 2048);
    EXPECT_EQ(zombie->target.Get(), player);
    EXPECT_FLOAT_EQ(zombie->targetEyeHeight, rig.movement->CapsuleHeight() * 0.25f);

    // It runs at the player from 110 m away.
    RunFor(1.5f);
    EXPECT_FLOAT_EQ(zombie->agent->speed, zombie->runSpeed);
    EXPECT_EQ(AnimState(*zombie), AnimStates::Run);
    const float far = glm::distance(zombie->transform().position(), player->transform.position());
    EXPECT_LT(far, 103.0f);
    EXPECT_GT(far, 90.0f);
    EXPECT_TRUE(shots->shots.empty());

    ASSERT_TRUE(RunUntil(25, [&] { return !shots->shots.empty(); }));
    EXPECT_GT(Now(), 15.0f);  // not before it got there
    RunFor(4);
    ASSERT_GE(shots->shots.size(), 3u);
    for (const auto& s : shots->shots) {
        EXPECT_LT(s.distance, zombie->shootRange);
        EXPECT_LT(s.facingError, zombie->shootAngle + 0.5f);
    }
    EXPECT_LT(rig.controller->hitPoints, 100);
    EXPECT_FALSE(zombie->agent->velocity().x > 0.5f ||
                 zombie->agent->velocity().z > 0.5f);  // it stands to strike

    // The player runs off: it chases again, and never gives up.
    PlacePlayer({0, 0, -50});
    const size_t struck = shots->shots.size();
    RunFor(2);
    EXPECT_FLOAT_EQ(zombie->agent->speed, zombie->runSpeed);
    RunFor(16);
    EXPECT_EQ(zombie->target.Get(), player);
    EXPECT_TRUE(zombie->huntPlayer);
    EXPECT_LT(Across(zombie->transform().position(), PlayerFeet()), 15.0f);
    for (size_t i = struck; i < shots->shots.size(); ++i)
        EXPECT_LT(shots->shots[i].distance, zombie->shootRange);
}

struct GateCase {
    const char* name;
    float shootRange;
    float shootAngle;
    bool fires;
    friend void PrintTo(const GateCase& c, std::ostream* os) { *os << c.name; }
};

class AiFiringGate : public AiAttackTest, public ::testing::WithParamInterface<GateCase> {};

TEST_P(AiFiringGate, ATurnedGuardFiresOnlyWithTheTargetInRangeAndWithinTheAngle) {
    const GateCase& c = GetParam();
    Box("Ground", {0, -0.5f, 0}, {20, 1, 60});
    Bake();
    Player({0.5f, 0, 8});
    // It faces +X, the player stands 8 m along +Z: a quarter turn away.
    AI* guard = Npc(
        "Guard", {0, 0, 0},
        [&](AI& a) {
            a.factionNum = 2;
            a.standWatch = true;
            a.runSpeed = a.walkSpeed = 0;
            a.shootRange = c.shootRange;
            a.shootAngle = c.shootAngle;
        },
        90);
    auto shots = LogShots(*guard);
    RunFor(5);
    EXPECT_EQ(!shots->shots.empty(), c.fires);
    for (const auto& s : shots->shots) {
        EXPECT_LT(s.distance, c.shootRange);
        EXPECT_LT(s.facingError, c.shootAngle);
    }
    // In range it turns to the target, shooting or not; out of range nothing turns it.
    if (c.shootRange > 8)
        EXPECT_LT(FacingError(*guard, player->transform.position()), 1.0f);
    else
        EXPECT_NEAR(FacingError(*guard, player->transform.position()), 86.4f, 1.0f);
}

INSTANTIATE_TEST_SUITE_P(AiGates, AiFiringGate,
                         ::testing::Values(GateCase{"InRangeAndAngle", 15, 3, true},
                                           GateCase{"OutOfRange", 5, 3, false},
                                           GateCase{"NoAngleIsEverNarrowEnough", 15, 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AiAttackTest, AShotTakesItsWindUpAndRecoveryAndHoldsTheNpcForTwoSeconds) {
    Box("Ground", {0, -0.5f, 0}, {20, 1, 80});
    Bake();
    Animated();
    Player({0, 0, 8});
    AI* guard = Npc("Guard", {0, 0, 0}, [](AI& a) {
        a.factionNum = 2;
        a.standWatch = true;
        a.walkSpeed = 2;
        a.runSpeed = 4;
    });
    auto shots = LogShots(*guard);

    // Every attack from its start (attackFinished falls) to its end (it rises again).
    std::vector<std::pair<float, float>> attacks;
    bool busy = false;
    auto watch = [&] {
        if (busy == guard->attackFinished) {
            busy = !guard->attackFinished;
            if (busy)
                attacks.push_back({Now(), -1});
            else
                attacks.back().second = Now();
        }
        if (busy) {
            EXPECT_EQ(AnimState(*guard), AnimStates::Attack);
        }
    };
    ASSERT_TRUE(RunUntil(10, [&] {
        watch();
        return attacks.size() >= 6;
    }));
    for (size_t i = 0; i + 1 < attacks.size(); ++i) {
        const float length = attacks[i].second - attacks[i].first;
        EXPECT_GE(length, 0.70f - kFrame) << i;
        EXPECT_LE(length, 1.45f + 2 * kFrame) << i;
    }
    ASSERT_FALSE(shots->shots.empty());
    EXPECT_NEAR(shots->shots[0].time - attacks[0].first, 0.35f, 2 * kFrame);  // the wind-up

    // Right after a shot: the player vanishes and the guard is ordered away at a run. It holds
    // still until two seconds after the shot, then goes.
    const size_t before = shots->shots.size();
    ASSERT_TRUE(RunUntil(2, [&] { return shots->shots.size() > before; }));
    const float shotAt = shots->shots.back().time;
    EXPECT_NEAR(guard->attackTime, shotAt + 2, 1e-3f);
    PlacePlayer({0, 0, -39});  // out of its range
    guard->GoToPosition({0, 0, 20}, true);
    const Vec3 stood = guard->transform().position();
    while (Now() < shotAt + 1.95f) {
        Frames(1);
        ASSERT_LT(Across(guard->transform().position(), stood), 0.05f)
            << "moved at " << Now() - shotAt << " s";
    }
    ASSERT_TRUE(RunUntil(1.5f, [&] { return Across(guard->transform().position(), stood) > 0.3f; }));
    EXPECT_FLOAT_EQ(guard->speedAmt, guard->runSpeed);
}

TEST_F(AiAttackTest, AfterLosingSightItChasesForSixSecondsGivesUpAndAlertsOncePerEngagementThatEndedSo) {
    Box("Ground", {0, -0.5f, 0}, {20, 1, 160});
    Room({0, 0, 24}, 4);
    Bake();
    Player({0, 0, 10});
    AudioClipPtr alert = Clip("alert", 1.2f);
    AI* guard = Npc("Guard", {0, 0, 0}, [&](AI& a) {
        a.factionNum = 2;
        a.standWatch = true;
        a.shootRange = 3;  // it chases rather than shoots
        a.runSpeed = 4;
        a.walkSpeed = 2;
        a.sneakRangeMod = 0;  // a crouching player is never found by the search
        a.alertSnds = {alert};
        a.alertVol = 0.8f;
    });

    ASSERT_TRUE(RunUntil(3, [&] { return guard->targetVisible; }));
    RunFor(0.4f);
    EXPECT_EQ(sound->PlayCount("alert"), 1);
    EXPECT_TRUE(guard->alertTaunt);
    EXPECT_NEAR(sound->plays().back().params.volume, 0.8f, 1e-4f);
    EXPECT_GE(sound->plays().back().params.pitch, 0.94f);
    EXPECT_LE(sound->plays().back().params.pitch, 1.0f);

    // The player hides in a closed room and crouches.
    PlacePlayer({0, 0, 24});
    rig.movement->SetStance(true, false);
    float lastSeen = Now();
    bool ranAfter = false;
    ASSERT_TRUE(RunUntil(8, [&] {
        if (guard->targetVisible) lastSeen = Now();
        if (guard->speedAmt == guard->runSpeed && !guard->targetVisible) ranAfter = true;
        return !guard->target;
    }));
    const float gaveUp = Now();
    EXPECT_TRUE(ranAfter);
    EXPECT_GE(gaveUp - lastSeen, 6.0f - 0.35f);
    EXPECT_LE(gaveUp - lastSeen, 6.0f + 0.7f);
    EXPECT_GT(guard->transform().position().z, 12.0f);  // it ran towards the room
    EXPECT_FALSE(guard->alertTaunt);
    EXPECT_FALSE(guard->heardPlayer);

    // Back to its post at a walk, the target forgotten.
    ASSERT_TRUE(RunUntil(1, [&] { return guard->speedAmt == guard->walkSpeed; }));
    ASSERT_TRUE(RunUntil(15, [&] { return Across(guard->transform().position(), {0, 0, 0}) < 2.5f; }));
    EXPECT_FALSE(guard->target);
    EXPECT_EQ(sound->PlayCount("alert"), 1);

    // A second engagement after giving up: the alert line again. (It came home facing -Z.)
    rig.movement->SetStance(false, false);
    PlacePlayer({1, 0, -10});
    ASSERT_TRUE(RunUntil(3, [&] { return guard->targetVisible; }));
    RunFor(0.4f);
    EXPECT_EQ(sound->PlayCount("alert"), 2);

    // That one ends with the player out of range, not by giving up: the next one is silent.
    PlacePlayer({0, 0, -78});
    ASSERT_TRUE(RunUntil(2, [&] { return !guard->target; }));
    EXPECT_TRUE(guard->alertTaunt);
    EXPECT_NE(guard->speedAmt, guard->runSpeed);  // back at a walk, or already home
    ASSERT_TRUE(RunUntil(15, [&] { return Across(guard->transform().position(), {0, 0, 0}) < 2.5f; }));
    PlacePlayer({1, 0, 10});  // it came home facing +Z this time
    ASSERT_TRUE(RunUntil(3, [&] { return guard->targetVisible; }));
    RunFor(1);
    EXPECT_EQ(sound->PlayCount("alert"), 2);
}

struct TauntCase {
    const char* name;
    float chance;
    bool taunts;
    friend void PrintTo(const TauntCase& c, std::ostream* os) { *os << c.name; }
};

class AiTaunts : public AiAttackTest, public ::testing::WithParamInterface<TauntCase> {};

TEST_P(AiTaunts, TauntsComeAfterTheAlertAndAtLeastTauntDelayApart) {
    Box("Ground", {0, -0.5f, 0}, {20, 1, 60});
    Bake();
    Player({0, 0, 8});
    rig.controller->maximumHitPoints = rig.controller->hitPoints = 1e6f;
    Npc("Guard", {0, 0, 0}, [&](AI& a) {
        a.factionNum = 2;
        a.standWatch = true;
        a.runSpeed = a.walkSpeed = 0;
        a.alertSnds = {Clip("alert", 0.5f)};
        a.tauntSnds = {Clip("taunt 1", 0.5f), Clip("taunt 2", 0.5f)};
        a.tauntChance = GetParam().chance;
        a.tauntDelay = 2;
        a.tauntVol = 0.6f;
    });
    RunFor(14);
    std::vector<float> lines;  // times of voice lines, from the plays' order and the frame clock
    int taunts = 0, alerts = 0;
    for (const auto& p : sound->plays()) {
        if (p.clip == "alert") ++alerts;
        if (p.clip.rfind("taunt", 0) == 0) {
            ++taunts;
            EXPECT_EQ(alerts, 1) << "a taunt before the alert";
            EXPECT_NEAR(p.params.volume, 0.6f, 1e-4f);
        }
    }
    EXPECT_EQ(alerts, 1);
    if (GetParam().taunts)
        EXPECT_GE(taunts, 2);
    else
        EXPECT_EQ(taunts, 0);
    // No more than one voice line per tauntDelay: 14 s of play less the settling second.
    EXPECT_LE(alerts + taunts, 7);
}

INSTANTIATE_TEST_SUITE_P(AiChances, AiTaunts,
                         ::testing::Values(TauntCase{"Always", 1, true}, TauntCase{"Never", 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

class AiCancelTaunt : public AiAttackTest, public ::testing::WithParamInterface<bool> {};

TEST_P(AiCancelTaunt, FiringCutsTheVoiceOffOnlyWhenAsked) {
    const bool cancel = GetParam();
    Box("Ground", {0, -0.5f, 0}, {20, 1, 40});
    Bake();
    Player({0, 0, 8});
    AI* guard = Npc("Guard", {0, 0, 0}, [&](AI& a) {
        a.factionNum = 2;
        a.standWatch = true;
        a.runSpeed = a.walkSpeed = 0;
        a.alertSnds = {Clip("long alert", 30)};
        a.cancelAttackTaunt = cancel;
    });
    auto shots = LogShots(*guard);
    ASSERT_TRUE(RunUntil(5, [&] { return !shots->shots.empty(); }));
    VoiceId alertVoice = 0;
    for (const auto& p : sound->plays())
        if (p.clip == "long alert") alertVoice = p.voice;
    ASSERT_NE(alertVoice, 0u);
    const bool stopped = std::count(sound->stops().begin(), sound->stops().end(), alertVoice) > 0;
    EXPECT_EQ(stopped, cancel);
    EXPECT_EQ(guard->vocalFx->isPlaying(), !cancel);
}

INSTANTIATE_TEST_SUITE_P(AiVoice, AiCancelTaunt, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Cancelled" : "KeptOn"); });

TEST_F(AiAttackTest, AnNpcShootsAnEnemyNpcDeadThenLetsTheEngagementGo) {
    Box("Ground", {0, -0.5f, 0}, {20, 1, 60});
    Box("Plinth", {0, 0.3f, 10}, {1, 0.6f, 1});
    Bake();
    Player({8, 0, -25});
    AI* hero = Npc("Hero", {0, 0, 0}, [](AI& a) {
        a.factionNum = 1;
        a.standWatch = true;
    });
    hero->NPCAttackComponent->damage = 40;
    hero->NPCAttackComponent->inaccuracy = 0;
    AI* villain = Npc(
        "Villain", {0, 0.6f, 10}, [](AI& a) { a.factionNum = 2; }, 180);
    villain->CharacterDamageComponent->hitPoints = 60;
    auto shots = LogShots(*hero);

    ASSERT_TRUE(RunUntil(8, [&] { return villain->CharacterDamageComponent->dead; }));
    EXPECT_EQ(shots->shots.size(), 2u);
    RunFor(1);
    EXPECT_FALSE(hero->TargetAIComponent);
    EXPECT_FALSE(hero->heardTarget);
    EXPECT_FALSE(hero->damaged);
    EXPECT_FLOAT_EQ(hero->timeout, 0);
    EXPECT_EQ(registry->Count(), 1);
    RunFor(3);
    EXPECT_EQ(shots->shots.size(), 2u);  // no shots at the body
}

TEST_F(AiAttackTest, SwitchedOffInTheMiddleOfAShotTheNpcIsNotLeftFrozen) {
    Box("Ground", {0, -0.5f, 0}, {20, 1, 80});
    Bake();
    Player({0, 0, 8});
    AI* guard = Npc("Guard", {0, 0, 0}, [](AI& a) {
        a.factionNum = 2;
        a.standWatch = true;
    });
    ASSERT_TRUE(RunUntil(5, [&] { return !guard->attackFinished; }));
    guard->gameObject().SetActive(false);
    PlacePlayer({0, 0, -39});
    guard->gameObject().SetActive(true);
    EXPECT_TRUE(guard->attackFinished);
    EXPECT_FALSE(guard->turning);
    guard->GoToPosition({0, 0, 15}, true);
    EXPECT_TRUE(RunUntil(8, [&] { return Across(guard->transform().position(), {0, 0, 15}) < 2.6f; }));
}

struct TurnCase {
    const char* name;
    Vec3 point;
    bool turns;
    friend void PrintTo(const TurnCase& c, std::ostream* os) { *os << c.name; }
};

class AiTurn : public AiAttackTest, public ::testing::WithParamInterface<TurnCase> {};

TEST_P(AiTurn, ATimedTurnFacesThePointUnlessItLiesOnTheNpcsOwnLines) {
    Ground();
    Bake();
    AI* ai = Npc(
        "Npc", {0, 0, 0}, [](AI& a) { a.factionNum = 1; }, 90);
    RunFor(1);
    const float before = FacingError(*ai, GetParam().point);
    ai->StartCoroutine(ai->RotateTowards(GetParam().point, 10, 2, false));
    Frames(3);
    EXPECT_EQ(ai->turning, GetParam().turns);
    RunFor(2.1f);
    EXPECT_FALSE(ai->turning);
    if (GetParam().turns)
        EXPECT_LT(FacingError(*ai, GetParam().point), 1.0f);
    else
        EXPECT_NEAR(FacingError(*ai, GetParam().point), before, 0.5f);
    EXPECT_EQ(ai->lastVisibleTargetPosition, GetParam().point);
    // Pitch and roll stay level.
    EXPECT_NEAR(ai->transform().up().y, 1, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(AiPoints, AiTurn,
                         ::testing::Values(TurnCase{"Diagonal", {-5, 0, 7}, true},
                                           TurnCase{"OnItsZLine", {0, 0, 10}, false},
                                           TurnCase{"OnItsXLine", {-10, 0, 0}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AiAttackTest, AnOrderEndsARunningTurnAtItsNextFrame) {
    Ground();
    Bake();
    AI* ai = Npc(
        "Npc", {0, 0, 0}, [](AI& a) { a.factionNum = 1; }, 90);
    RunFor(1);
    ai->StartCoroutine(ai->RotateTowards({-5, 0, -7}, 1, 5, false));
    Frames(3);
    ASSERT_TRUE(ai->turning);
    ai->GoToPosition({3, 0, 3}, false);
    Frames(2);
    EXPECT_FALSE(ai->turning);
    EXPECT_FALSE(ai->cancelRotate);
}

TEST_F(AiAttackTest, AnEngagementInTheFirstSecondAfterLoadingWaitsASecondFirst) {
    Box("Ground", {0, -0.5f, 0}, {20, 1, 60});
    Bake();
    Player({0, 0, 8});
    AI* guard = Npc("Guard", {0, 0, 0}, [&](AI& a) {
        a.factionNum = 2;
        a.standWatch = true;
        a.alertSnds = {Clip("alert")};
    });
    Frames(12);
    guard->target = player;
    const float started = Now();
    guard->StartCoroutine(guard->AttackTarget());
    float alertAt = -1;
    ASSERT_TRUE(RunUntil(3, [&] {
        if (alertAt < 0 && sound->PlayCount("alert") > 0) alertAt = Now();
        return alertAt >= 0;
    }));
    EXPECT_GE(alertAt, started + 1 - kFrame);
    EXPECT_LE(alertAt, started + 1 + 2 * kFrame);
}

}  // namespace
}  // namespace velmora::testing

namespace velmora::testing {
namespace {

struct HeldBackCase {
    const char* name;
    float weaponRange;
    bool fires;
    friend void PrintTo(const HeldBackCase& c, std::ostream* os) { *os << c.name; }
};

class AiHeldBack : public AiAttackTest, public ::testing::WithParamInterface<HeldBackCase> {};

// An NPC running at a target in sight that makes no headway (here: legs too slow to carry it
// 0.4 m in a second, as a crowd in a narrow street holds one) does not run on the spot: within its
// weapon's reach it fires from where it stands; beyond that, it steps round to a place beside.
TEST_P(AiHeldBack, AnNpcHeldBackOnItsWayFiresFromWhereItStandsOrStepsRound) {
    const HeldBackCase& c = GetParam();
    Box("Ground", {0, -0.5f, 0}, {30, 1, 60});
    Bake();
    Animated();
    Player({0, 0, 20});
    AI* npc = Npc("Held", {0, 0, 0}, [&](AI& a) {
        a.factionNum = 2;
        a.standWatch = true;
        a.runSpeed = 0.2f;
        a.walkSpeed = 0.1f;
        a.shootRange = 15;
        a.shootAngle = 10;
        a.GetComponent<NpcAttack>()->range = c.weaponRange;
    });
    auto shots = LogShots(*npc);
    float widest = 0;  // how far off the straight way it headed
    ASSERT_TRUE(RunUntil(1.5f, [&] { return npc->target && npc->targetVisible; }));
    for (int i = 0; i < 60 * 4; ++i) {
        Frames(1);
        widest = std::max(widest, std::fabs(npc->agent->destination().x));
    }
    EXPECT_EQ(!shots->shots.empty(), c.fires);
    for (const auto& s : shots->shots) EXPECT_GT(s.distance, npc->shootRange);  // from where it stood
    if (c.fires)
        EXPECT_LT(widest, 0.5f);
    else
        EXPECT_GT(widest, 1.5f);
    EXPECT_GT(glm::distance(npc->transform().position(), Vec3{0, 0, 0}), 0.05f);  // it did try to come
}

INSTANTIATE_TEST_SUITE_P(AiHeldBack, AiHeldBack,
                         ::testing::Values(HeldBackCase{"WithinReach", 100, true},
                                           HeldBackCase{"BeyondReach", 2.6f, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velmora::testing
