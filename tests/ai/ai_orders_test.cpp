// Orders: the player's follow and stay orders and their half-second guard, who takes them, the
// voice lines and the joke on the 34th quick press, ordered moves for a guard and for a patrol,
// and changes of side.
#include "ai/ai.h"

#include <gtest/gtest.h>

#include <ostream>

#include "ai_scene.h"

namespace velmora::testing {
namespace {

class AiOrdersTest : public AiScene {
  protected:
    void SetUp() override {
        Ground();
        Bake();
        Player({0, 0, -6});
    }
    // A friend who takes orders, with its voice lines.
    AI* Buddy(const std::function<void(AI&)>& more = {}) {
        return Npc("Buddy", {0, 0, 0}, [&](AI& a) {
            a.factionNum = 1;
            a.followOnUse = true;
            a.standWatch = true;
            a.walkSpeed = 2;
            a.runSpeed = 5;
            a.stayFx1 = a.stayFx2 = Clip("stay");
            a.followFx1 = a.followFx2 = Clip("follow");
            if (more) more(a);
        });
    }
};

TEST_F(AiOrdersTest, UseOrdersToggleFollowAndStayAndAreIgnoredWithinHalfASecond) {
    AI* ai = Buddy();
    RunFor(1.2f);

    ai->CommandNPC();
    EXPECT_TRUE(ai->followPlayer);
    EXPECT_EQ(sound->PlayCount("follow"), 1);
    EXPECT_FLOAT_EQ(ai->commandedTime, Now());

    RunFor(0.4f);
    ai->CommandNPC();  // too soon: nothing changes
    EXPECT_TRUE(ai->followPlayer);
    EXPECT_EQ(sound->PlayCount("stay"), 0);

    RunFor(2);
    const Vec3 here = ai->transform().position();
    ai->CommandNPC();
    EXPECT_FALSE(ai->followPlayer);
    EXPECT_EQ(ai->startPosition, here);  // it stays where it stands
    EXPECT_EQ(sound->PlayCount("stay"), 1);

    // Staying: the player walks off and it keeps its spot.
    PlacePlayer({0, 0, 20});
    RunFor(3);
    EXPECT_LT(Across(ai->transform().position(), here), 0.3f);

    // Following again: it comes after the player.
    ai->CommandNPC();
    EXPECT_TRUE(ai->followPlayer);
    EXPECT_TRUE(RunUntil(8, [&] { return Across(ai->transform().position(), PlayerFeet()) < 2.6f; }));
}

TEST_F(AiOrdersTest, TheOrderTurnsTheNpcToThePlayerAndAVoiceLineComesFromItsVoiceSource) {
    AI* ai = Npc(
        "Buddy", {0, 0, 0},
        [](AI& a) {
            a.factionNum = 1;
            a.followOnUse = true;
            a.standWatch = true;
            a.followFx1 = a.followFx2 = Clip("follow");
            a.vocalVol = 0.55f;
        },
        90);
    PlacePlayer({-5, 0, -6});
    RunFor(1.2f);
    ai->CommandNPC();
    Frames(2);
    EXPECT_TRUE(ai->turning);
    ASSERT_EQ(sound->PlayCount("follow"), 1);
    const auto& line = sound->plays().back();
    EXPECT_NEAR(line.params.volume, 0.55f, 1e-4f);  // the voice source's own volume
    EXPECT_GE(line.params.pitch, 0.94f);
    EXPECT_LE(line.params.pitch, 1.0f);
    EXPECT_FLOAT_EQ(line.params.spatialBlend, 1);
    RunFor(2.2f);
    EXPECT_FALSE(ai->turning);
    EXPECT_LT(FacingError(*ai, player->transform.position()), 20.0f);
}

struct TakerCase {
    const char* name;
    int faction;
    bool followOnUse;
    friend void PrintTo(const TakerCase& c, std::ostream* os) { *os << c.name; }
};

class AiOrderTakers : public AiOrdersTest, public ::testing::WithParamInterface<TakerCase> {};

TEST_P(AiOrderTakers, OnlyAFriendThatTakesOrdersObeysOrCountsPresses) {
    AI* ai = Buddy([&](AI& a) {
        a.factionNum = GetParam().faction;
        a.followOnUse = GetParam().followOnUse;
        a.jokeFx = Clip("joke");
        a.jokeActivate = 1;
    });
    ai->playerAttacked = false;
    RunFor(1.2f);
    for (int i = 0; i < 3; ++i) {
        ai->CommandNPC();
        RunFor(0.2f);
    }
    EXPECT_FALSE(ai->followPlayer);
    EXPECT_EQ(ai->jokeCount, 0);
    EXPECT_FLOAT_EQ(ai->commandedTime, 0);
    EXPECT_TRUE(sound->plays().empty());
}

INSTANTIATE_TEST_SUITE_P(AiWho, AiOrderTakers,
                         ::testing::Values(TakerCase{"AnEnemy", 2, true}, TakerCase{"FactionThree", 3, true},
                                           TakerCase{"AFriendWithoutOrders", 1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AiOrdersTest, TheJokePlaysOnThe34thQuickPressAndSilencesTheNextOrdersLine) {
    AI* ai = Buddy([](AI& a) { a.jokeFx = Clip("joke", 4); });
    RunFor(1.2f);
    for (int press = 1; press <= 33; ++press) {
        ai->CommandNPC();
        ASSERT_EQ(ai->jokeCount, press);
        Frames(15);  // a quarter of a second
    }
    EXPECT_EQ(sound->PlayCount("joke"), 0);
    ai->CommandNPC();  // the 34th
    EXPECT_EQ(sound->PlayCount("joke"), 1);
    EXPECT_EQ(ai->jokeCount, 0);
    EXPECT_FLOAT_EQ(ai->jokePlaying, Now());

    // While the joke plays an accepted order says nothing.
    RunFor(1);
    const int lines = sound->PlayCount("stay") + sound->PlayCount("follow");
    ai->CommandNPC();
    EXPECT_EQ(sound->PlayCount("stay") + sound->PlayCount("follow"), lines);
    // Once it is over they speak again.
    RunFor(4);
    ai->CommandNPC();
    EXPECT_EQ(sound->PlayCount("stay") + sound->PlayCount("follow"), lines + 1);
}

TEST_F(AiOrdersTest, APauseOfHalfASecondStartsTheJokeCountAgain) {
    AI* ai = Buddy([](AI& a) { a.jokeFx = Clip("joke", 4); });
    RunFor(1.2f);
    for (int press = 0; press < 30; ++press) {
        ai->CommandNPC();
        Frames(15);
    }
    EXPECT_EQ(ai->jokeCount, 30);
    Frames(30);  // 0.5 s plus the quarter already waited
    ai->CommandNPC();
    EXPECT_EQ(ai->jokeCount, 0);
    for (int press = 0; press < 30; ++press) {
        ai->CommandNPC();
        Frames(15);
    }
    EXPECT_EQ(sound->PlayCount("joke"), 0);
}

TEST_F(AiOrdersTest, AGuardOrderedToASpotRunsThereAndStopsWithinReach) {
    AI* ai = Npc("Guard", {0, 0, 0}, [](AI& a) {
        a.factionNum = 1;
        a.standWatch = true;
        a.walkSpeed = 2;
        a.runSpeed = 5;
    });
    RunFor(1.2f);
    ai->GoToPosition({12, 0, 12}, true);
    EXPECT_TRUE(ai->orderedMove);
    EXPECT_TRUE(ai->cancelRotate);
    ASSERT_TRUE(RunUntil(1, [&] { return ai->speedAmt == ai->runSpeed; }));
    ASSERT_TRUE(RunUntil(8, [&] { return ai->speedAmt == 0; }));
    EXPECT_LE(glm::distance(ai->transform().position(), Vec3{12, 0, 12}), ai->pickNextDestDist + 0.05f);
    RunFor(3);
    EXPECT_LE(glm::distance(ai->transform().position(), Vec3{12, 0, 12}), ai->pickNextDestDist + 0.05f);

    // Without the run flag the next move is a walk.
    ai->GoToPosition({-12, 0, 12}, false);
    EXPECT_TRUE(RunUntil(1, [&] { return ai->speedAmt == ai->walkSpeed; }));
}

TEST_F(AiOrdersTest, APatrolThatFollowsCarriesAnOrderedMoveOutOnlyOnceItStopsFollowing) {
    WaypointGroup* route = Route({{-10, 0, 10}, {10, 0, 10}});
    AI* ai = Buddy([&](AI& a) {
        a.standWatch = false;
        a.waypointGroup = route;
    });
    RunFor(1.2f);
    ai->CommandNPC();  // follow
    ASSERT_TRUE(ai->followPlayer);
    RunFor(1);
    ai->GoToPosition({20, 0, -20}, true);
    // Following and ordered both: it walks its waypoints.
    ASSERT_TRUE(RunUntil(1, [&] { return ai->speedAmt == ai->walkSpeed; }));
    const Vec3 heading = ai->agent->destination();
    EXPECT_TRUE(Across(heading, {-10, 0, 10}) < 0.5f || Across(heading, {10, 0, 10}) < 0.5f);

    // Told to stay, it drops the order: a use order clears orderedMove, and it keeps patrolling.
    RunFor(1);
    ai->CommandNPC();
    EXPECT_FALSE(ai->followPlayer);
    EXPECT_FALSE(ai->orderedMove);

    // An ordered move while not following: it runs there and then guards the spot.
    ai->GoToPosition({20, 0, -20}, true);
    ASSERT_TRUE(RunUntil(1, [&] { return ai->speedAmt == ai->runSpeed; }));
    EXPECT_LT(Across(ai->agent->destination(), {20, 0, -20}), 0.5f);
    ASSERT_TRUE(RunUntil(15, [&] { return Across(ai->transform().position(), {20, 0, -20}) < 2.5f; }));
    RunFor(4);
    EXPECT_LT(Across(ai->transform().position(), {20, 0, -20}), 2.6f);
    EXPECT_EQ(ai->startPosition, (Vec3{20, 0, -20}));
}

TEST_F(AiOrdersTest, ChangingSidesAlwaysDropsTheTarget) {
    AI* ai = Buddy();
    RunFor(1);
    for (const int faction : {1, 2, 3}) {
        ai->target = player;
        ai->ChangeFaction(faction);
        EXPECT_EQ(ai->factionNum, faction);
        EXPECT_FALSE(ai->target);
    }
}

TEST_F(AiOrdersTest, AFriendTurnedHostileHuntsThePlayerWithTheRegistrysHelp) {
    AI* ai = Npc(
        "Turncoat", {0, 0, 0},
        [](AI& a) {
            a.factionNum = 1;
            a.standWatch = true;
            a.runSpeed = a.walkSpeed = 0;
        },
        180);
    PlacePlayer({0.5f, 0, -8});
    RunFor(2);
    EXPECT_FALSE(ai->target);
    ai->ChangeFaction(2);
    EXPECT_TRUE(RunUntil(1.5f, [&] { return ai->targetVisible && ai->target.Get() == player; }));
}

}  // namespace
}  // namespace velmora::testing
