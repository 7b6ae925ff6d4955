// Perception: what a guard sees (range, the blind side and what lifts it), what it hears (the
// player's shots, an NPC target firing behind cover), the player's lean point, the settling second
// and a friend of the player who ignores it and cannot see through it.
#include "ai/ai.h"

#include <gtest/gtest.h>

#include <ostream>

#include "ai_scene.h"

namespace velmora::testing {
namespace {

class AiPerceptionTest : public AiScene {
  protected:
    // 20 m wide, 90 m long, centred on the origin, baked.
    void Strip() {
        Box("Ground", {0, -0.5f, 0}, {20, 1, 90});
        Bake();
    }
    // A faction-2 guard at the origin facing +Z that does not move or shoot, so that only its
    // eyes and ears are at work.
    AI* Guard(const std::function<void(AI&)>& more = {}) {
        return Npc("Guard", {0, 0, 0}, [&](AI& a) {
            a.factionNum = 2;
            a.standWatch = true;
            a.shootRange = 0;
            a.runSpeed = 0;
            a.walkSpeed = 0;
            if (more) more(a);
        });
    }
};

struct SightCase {
    const char* name;
    Vec3 playerFeet;
    bool sprinting;
    bool hitFirst;  // the player hurt the guard just before
    bool seen;
    bool behind;  // the last pass found the player on the blind side
    friend void PrintTo(const SightCase& c, std::ostream* os) { *os << c.name; }
};

class AiSight : public AiPerceptionTest, public ::testing::WithParamInterface<SightCase> {};

TEST_P(AiSight, AGuardSeesThePlayerInRangeAndNotOnItsBlindSide) {
    const SightCase& c = GetParam();
    Strip();
    Player(c.playerFeet);
    AI* guard = Guard();
    if (c.sprinting) FreezeBody().sprintActive = true;
    RunFor(0.5f);
    if (c.hitFirst) guard->CharacterDamageComponent->ApplyDamage(1, DamageSource::Player(player));

    const bool seen = RunUntil(3, [&] { return guard->targetVisible; });
    EXPECT_EQ(seen, c.seen);
    EXPECT_EQ(guard->playerIsBehind, c.behind);
    if (c.seen) {
        EXPECT_EQ(guard->target.Get(), player);
        EXPECT_FALSE(guard->sightBlocked);
        EXPECT_FALSE(guard->pursueTarget);
        EXPECT_NEAR(guard->targetDistance, glm::distance(guard->EyePoint(), guard->targetPos), 1e-3f);
        ASSERT_NE(guard->attackHit.gameObject(), nullptr);
        EXPECT_TRUE(guard->attackHit.gameObject()->transform.IsChildOf(player->transform));
    }
}

INSTANTIATE_TEST_SUITE_P(
    AiPlaces, AiSight,
    ::testing::Values(SightCase{"InFront", {0, 0, 10}, false, false, true, false},
                      SightCase{"ToTheSide", {10, 0, 0.5f}, false, false, true, false},
                      SightCase{"InFrontBeyondRange", {0, 0, 35}, false, false, false, false},
                      SightCase{"BeyondRangeAfterAHit", {0, 0, 35}, false, true, true, false},
                      SightCase{"Behind", {0, 0, -10}, false, false, false, true},
                      SightCase{"BehindAndClose", {0.5f, 0, -3}, false, false, false, true},
                      SightCase{"BehindButSprinting", {0, 0, -10}, true, false, true, false},
                      SightCase{"BehindButItWasHit", {0, 0, -10}, false, true, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

struct HearingCase {
    const char* name;
    bool silenced;
    bool droppedJustBefore;  // the player let go of a carried object 0.4 s before the shot
    float listenRange;
    bool fires;
    bool heard;
    friend void PrintTo(const HearingCase& c, std::ostream* os) { *os << c.name; }
};

class AiHearing : public AiPerceptionTest, public ::testing::WithParamInterface<HearingCase> {};

TEST_P(AiHearing, AGuardHearsAnUnsilencedShotWithinListenRange) {
    const HearingCase& c = GetParam();
    Strip();
    Player({0, 0, -12}, c.silenced);  // on the blind side: only the ears can find the player
    AI* guard = Guard([&](AI& a) { a.listenRange = c.listenRange; });
    RunFor(1.6f);
    ASSERT_FALSE(guard->targetVisible);
    ASSERT_TRUE(guard->playerIsBehind);

    if (c.droppedJustBefore) rig.movement->dropTime = Now() - 0.4f;
    const float shotAt = Now();
    if (c.fires) PlayerFires();
    const bool heard = RunUntil(0.5f, [&] { return guard->heardPlayer; });
    EXPECT_EQ(heard, c.heard);
    if (c.heard) {
        EXPECT_EQ(guard->target.Get(), player);
        EXPECT_NEAR(guard->timeout, shotAt + 6, 0.4f);
        EXPECT_EQ(guard->WeaponBehaviorComponent.Get(), rig.weapons->CurrentWeaponBehaviour());
        // Alerted, it no longer has a blind side.
        EXPECT_TRUE(RunUntil(1, [&] { return guard->targetVisible; }));
    } else {
        // Past the end of the 2.5 s after a drop, the shot is more than 2 s old: still unheard.
        RunFor(2.5f);
        EXPECT_FALSE(guard->heardPlayer);
        EXPECT_FALSE(guard->targetVisible);
    }
}

INSTANTIATE_TEST_SUITE_P(AiShots, AiHearing,
                         ::testing::Values(HearingCase{"Unsilenced", false, false, 30, true, true},
                                           HearingCase{"Silenced", true, false, 30, true, false},
                                           HearingCase{"RightAfterADrop", false, true, 30, true, false},
                                           HearingCase{"BeyondListenRange", false, false, 10, true, false},
                                           HearingCase{"NoShot", false, false, 30, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AiPerceptionTest, TheFirstSecondAfterStartUpChangesNothing) {
    Strip();
    Player({0, 0, 6});
    AI* guard = Guard([&](AI& a) { a.target = player; });
    ASSERT_TRUE(RunUntil(1, [&] { return guard->spawnTime > 0; }));
    RunFor(0.5f);
    guard->CanSeeTarget();
    EXPECT_FALSE(guard->targetVisible);
    EXPECT_TRUE(guard->hits.empty());
    EXPECT_FLOAT_EQ(guard->targetDistance, 0);
    RunUntil(1, [&] { return Now() > guard->spawnTime + 1.05f; });
    guard->CanSeeTarget();
    EXPECT_TRUE(guard->targetVisible);
}

TEST_F(AiPerceptionTest, ALeaningPlayerIsAimedAtByTheHeadAfterAHitAndByTheBodyOnceUpright) {
    Strip();
    Player({0, 0, 8});
    AI* guard = Guard();
    MovementController& body = FreezeBody();
    RunFor(1.3f);
    guard->CharacterDamageComponent->ApplyDamage(1, DamageSource::Player(player));
    GameObject* lean = body.leanObj.Get();
    ASSERT_NE(lean, nullptr);

    body.leanAmt = 0.8f;
    lean->transform.SetLocalPosition(Vec3{0.55f, body.targetHeadHeight, 0});
    ASSERT_TRUE(RunUntil(1, [&] { return guard->target.Get() == lean; }));
    EXPECT_FLOAT_EQ(guard->targetEyeHeight, 0);
    ASSERT_TRUE(RunUntil(1, [&] { return guard->targetVisible && guard->pursueTarget; }));
    EXPECT_EQ(guard->attackHit.collider.Get(), body.leanCol.Get());

    body.leanAmt = 0;
    ASSERT_TRUE(RunUntil(1, [&] { return guard->target.Get() == player; }));
    EXPECT_FLOAT_EQ(guard->targetEyeHeight, rig.movement->CapsuleHeight() * 0.25f);
}

TEST_F(AiPerceptionTest, AFriendIgnoresThePlayerUntilHurtAndThenSeesIt) {
    Strip();
    Player({0, 0, 6});
    AI* friendly = Guard([](AI& a) { a.factionNum = 1; });
    RunFor(1.5f);
    PlayerFires();
    RunFor(1.5f);
    EXPECT_FALSE(friendly->target);
    EXPECT_FALSE(friendly->heardPlayer);
    EXPECT_FALSE(friendly->targetVisible);

    friendly->CharacterDamageComponent->ApplyDamage(1, DamageSource::Player(player));
    EXPECT_TRUE(friendly->playerAttacked);
    EXPECT_TRUE(RunUntil(1, [&] { return friendly->targetVisible && friendly->target.Get() == player; }));
}

TEST_F(AiPerceptionTest, AFriendsSightOfAnEnemyNpcIsBlockedByThePlayersBody) {
    Box("Ground", {0, -0.5f, 0}, {20, 1, 90});
    // The enemy stands on a plinth too small for the mesh, so that it keeps still and does nothing.
    Box("Plinth", {0, 0.3f, 12}, {1, 0.6f, 1});
    Bake();
    Player({0, 0, 5});  // right on the line between the two
    AI* friendly = Guard([](AI& a) { a.factionNum = 1; });
    AI* enemy = Npc(
        "Enemy", {0, 0.6f, 12}, [](AI& a) { a.factionNum = 2; }, 180);

    RunFor(2.5f);
    EXPECT_EQ(friendly->target.Get(), &enemy->gameObject());
    EXPECT_EQ(friendly->TargetAIComponent.Get(), enemy);
    EXPECT_FALSE(friendly->targetVisible);
    EXPECT_TRUE(friendly->sightBlocked);

    PlacePlayer({5, 0, 5});
    EXPECT_TRUE(RunUntil(1, [&] { return friendly->targetVisible; }));
    EXPECT_EQ(friendly->attackHit.gameObject()->transform.root().gameObject().name, "Enemy");
}

struct NpcHearingCase {
    const char* name;
    float firedSecondsAgo;
    float listenRange;
    bool heard;
    friend void PrintTo(const NpcHearingCase& c, std::ostream* os) { *os << c.name; }
};

class AiHearsNpc : public AiPerceptionTest, public ::testing::WithParamInterface<NpcHearingCase> {};

TEST_P(AiHearsNpc, AnNpcTargetBehindCoverIsHeardWhenItFiredWithinTwoSecondsNearby) {
    const NpcHearingCase& c = GetParam();
    Box("Ground", {0, -0.5f, 0}, {20, 1, 90});
    Wall({-3, 0, 4}, {3, 0, 4});
    Box("Plinth", {0, 0.3f, 10}, {1, 0.6f, 1});
    Bake();
    Player({8, 0, -30});
    AI* listener = Guard([&](AI& a) {
        a.factionNum = 1;
        a.listenRange = c.listenRange;
    });
    AI* enemy = Npc("Enemy", {0, 0.6f, 10}, [](AI& a) { a.factionNum = 2; });
    RunFor(2);
    ASSERT_EQ(listener->TargetAIComponent.Get(), enemy);
    ASSERT_FALSE(listener->targetVisible);

    // What the enemy's shot writes: its hold-still time, shot time + 2 s.
    enemy->attackTime = Now() + 2 - c.firedSecondsAgo;
    const bool heard = RunUntil(0.5f, [&] { return listener->heardTarget; });
    EXPECT_EQ(heard, c.heard);
    if (heard) {
        EXPECT_NEAR(listener->timeout, Now() + 6, 0.5f);
    }
}

INSTANTIATE_TEST_SUITE_P(AiShots, AiHearsNpc,
                         ::testing::Values(NpcHearingCase{"JustFiredNearby", 0, 30, true},
                                           NpcHearingCase{"FiredLongAgo", 2.5f, 30, false},
                                           NpcHearingCase{"FiredOutOfEarshot", 0, 8, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velmora::testing
