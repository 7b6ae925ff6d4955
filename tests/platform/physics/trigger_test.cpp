// Trigger volumes: one OnTriggerEnter per entry, on both objects, in the physics step.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "physics_fixture.h"
#include "platform/physics/physics.h"

namespace velmora {
namespace {

using testing::PhysicsFixture;
constexpr float kFrame = 1.0f / 60;

// Records "<object>:<other object>" for every entry it is told of, and the fixed-step order.
struct EntryRecorder : Component {
    // Not owned. It points at the fixture's list once Record has set it; while null, entries are
    // dropped.
    std::vector<std::string>* log = nullptr;
    // Stays false once a single entry has arrived outside the fixed step, so one check at the end
    // covers all of them.
    bool sawFixedStep = true;
    void OnTriggerEnter(Collider& other) override {
        sawFixedStep = sawFixedStep && Clock().inFixedStep;
        if (log) log->push_back(gameObject().name + ":" + other.gameObject().name);
    }
    void FixedUpdate() override {
        // Writes nothing before the first entry and folds repeated steps into one mark. A test can
        // therefore still expect an empty list when nothing was entered, and the mark shows the
        // first FixedUpdate after an entry.
        if (log && !log->empty() && log->back() != "FixedUpdate") log->push_back("FixedUpdate");
    }
};

class PhysicsTriggerTest : public PhysicsFixture {
  protected:
    // A static trigger box of 2 m at the origin, with a recorder.
    BoxCollider* Zone(Vec3 position = {0, 0, 0}, bool isStatic = true) {
        BoxCollider* zone = Make<BoxCollider>("zone", position, Layers::Default, [&](BoxCollider& b) {
            b.SetSize({2, 2, 2});
            b.SetTrigger(true);
            b.SetStatic(isStatic);
        });
        // Added once the collider is complete, so this recorder comes before any component a test
        // adds to the zone later.
        Record(zone->gameObject());
        return zone;
    }
    EntryRecorder* Record(GameObject& o) {
        auto* r = o.AddComponent<EntryRecorder>();
        r->log = &entries;
        return r;
    }
    // Steps frames of 1/60 s for `seconds`.
    void Run(float seconds) {
        // The added half rounds to the nearest frame: 0.1 s gives 6 frames even if the float
        // product falls just below 6.
        for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5f); ++i) engine.Frame(kFrame);
    }
    int Count(const std::string& entry) const {
        return static_cast<int>(std::count(entries.begin(), entries.end(), entry));
    }

    // Shared by the recorders of all objects, so the order between objects can be read from it as
    // well.
    std::vector<std::string> entries;
};

TEST_F(PhysicsTriggerTest, EnteringStayingLeavingAndEnteringAgainMakesTwoEntries) {
    Zone();
    SphereCollider* walker = Sphere("walker", {-5, 0, 0}, 0.5f);
    Record(walker->gameObject());

    Run(0.5f);
    EXPECT_TRUE(entries.empty());
    // The zone reaches from -1 to 1 on each axis, so the sphere is now well inside.
    walker->transform().SetLocalPosition({-0.2f, 0, 0});  // in
    Run(1.0f);                                            // stays inside for many steps
    EXPECT_EQ(Count("zone:walker"), 1);
    EXPECT_EQ(Count("walker:zone"), 1);
    walker->transform().SetLocalPosition({5, 0, 0});  // out
    Run(0.5f);
    // A new place inside counts because steps have run with the sphere outside; the pair had to be
    // forgotten in between.
    walker->transform().SetLocalPosition({0.5f, 0.3f, 0});  // in again
    Run(0.5f);
    EXPECT_EQ(Count("zone:walker"), 2);
    EXPECT_EQ(Count("walker:zone"), 2);
}

TEST_F(PhysicsTriggerTest, AnEntryIsToldInThePhysicsStepBeforeFixedUpdate) {
    Zone();
    SphereCollider* walker = Sphere("walker", {-5, 0, 0}, 0.5f);
    EntryRecorder* r = Record(walker->gameObject());
    // One frame with the walker still outside, so the entry comes from the move and not from the
    // start of the scene.
    engine.Frame(kFrame);
    walker->transform().SetLocalPosition({0, 0, 0});
    Run(0.1f);
    // An ASSERT, since the lines below read the first three entries by index.
    ASSERT_GE(entries.size(), 3u);
    // The trigger's object first, then the entering one, then the components' FixedUpdate.
    EXPECT_EQ(entries[0], "zone:walker");
    EXPECT_EQ(entries[1], "walker:zone");
    EXPECT_EQ(entries[2], "FixedUpdate");
    EXPECT_TRUE(r->sawFixedStep);
}

TEST_F(PhysicsTriggerTest, NothingIsEnteredWhileGameTimeStandsStill) {
    Zone();
    SphereCollider* walker = Sphere("walker", {-5, 0, 0}, 0.5f);
    // Frames still run at a time scale of zero, but no physics steps do. The overlap made
    // meanwhile is found once time moves again.
    engine.time.timeScale = 0;
    walker->transform().SetLocalPosition({0, 0, 0});
    Run(0.5f);
    EXPECT_TRUE(entries.empty());
    engine.time.timeScale = 1;
    Run(0.1f);
    EXPECT_EQ(Count("zone:walker"), 1);
}

// Who may enter whom: a trigger and a second collider placed inside it from the start.
struct PairCase {
    const char* name;
    bool zoneStatic;
    bool otherTrigger;
    bool otherStatic;
    int entries;  // entries told to the zone
};

// Built on the trigger fixture, not the plain one, to have Zone and Count at hand.
class PhysicsTriggerPairTest : public PhysicsTriggerTest, public ::testing::WithParamInterface<PairCase> {};

TEST_P(PhysicsTriggerPairTest, OnlyATriggerAndASolidWithSomethingMovingMakeAnEntry) {
    const PairCase& c = GetParam();
    Zone({0, 0, 0}, c.zoneStatic);
    Make<BoxCollider>("other", {0.5f, 0, 0}, Layers::Default, [&](BoxCollider& b) {
        b.SetTrigger(c.otherTrigger);
        b.SetStatic(c.otherStatic);
    });
    Run(0.2f);
    // Only the zone carries a recorder here, so the count is what the trigger's side was told.
    EXPECT_EQ(Count("zone:other"), c.entries);
}

INSTANTIATE_TEST_SUITE_P(PhysicsPairs, PhysicsTriggerPairTest,
                         ::testing::Values(PairCase{"StaticZoneMovingSolid", true, false, false, 1},
                                           PairCase{"MovingZoneStaticSolid", false, false, true, 1},
                                           PairCase{"MovingZoneMovingSolid", false, false, false, 1},
                                           PairCase{"StaticZoneStaticSolid", true, false, true, 0},
                                           PairCase{"TwoTriggers", false, true, false, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTriggerTest, OverlappingBoundsWithoutContactAreNoEntry) {
    Zone();
    // The sphere's bounds overlap the box's corner region, the sphere itself stays clear of it.
    Sphere("walker", {1.45f, 1.45f, 1.45f}, 0.6f);
    Run(0.2f);
    EXPECT_TRUE(entries.empty());
}

TEST_F(PhysicsTriggerTest, ASmallColliderWhollyInsideIsEntered) {
    Make<BoxCollider>("zone", {0, 0, 0}, Layers::Default, [](BoxCollider& b) {
        // Reaches 10 m each way, so the capsule is nowhere near a face. A test of surfaces alone
        // would find no contact.
        b.SetSize({20, 20, 20});
        b.SetTrigger(true);
        b.SetStatic(true);
    });
    Record(*engine.Find("zone"));
    Make<CapsuleCollider>("walker", {1, 2, 3}, Layers::Player, [](CapsuleCollider&) {});
    Run(0.1f);
    EXPECT_EQ(Count("zone:walker"), 1);
}

TEST_F(PhysicsTriggerTest, IgnoredPairsDoNotEnterUntilTheyAreNoLongerIgnored) {
    BoxCollider* zone = Zone();
    SphereCollider* walker = Sphere("walker", {0, 0, 0}, 0.5f);
    zone->IgnoreCollision(*walker);
    Run(0.2f);
    EXPECT_TRUE(entries.empty());
    // Nothing moves here. Lifting the ignore on a pair that already overlaps is enough to make an
    // entry.
    zone->IgnoreCollision(*walker, false);
    Run(0.1f);
    EXPECT_EQ(Count("zone:walker"), 1);
}

TEST_F(PhysicsTriggerTest, SwitchingAColliderOffAndOnInsideIsANewEntry) {
    Zone();
    SphereCollider* walker = Sphere("walker", {0, 0, 0}, 0.5f);
    Run(0.1f);
    walker->SetEnabled(false);
    Run(0.1f);
    walker->SetEnabled(true);
    Run(0.1f);
    walker->gameObject().SetActive(false);
    Run(0.1f);
    walker->gameObject().SetActive(true);
    Run(0.1f);
    // One entry at the start, one after the component is enabled again and one after the object is
    // active again.
    EXPECT_EQ(Count("zone:walker"), 3);
}

TEST_F(PhysicsTriggerTest, DisabledComponentsAreNotToldAndAFailingOneDoesNotStopTheOthers) {
    struct Throws : Component {
        void OnTriggerEnter(Collider&) override { throw std::runtime_error("boom"); }
    };
    BoxCollider* zone = Zone();
    GameObject& z = zone->gameObject();
    // Sits between the zone's first recorder and the later ones, so `after` is told only if the
    // exception is caught for each component.
    z.AddComponent<Throws>();
    EntryRecorder* after = Record(z);
    EntryRecorder* off = Record(z);
    off->SetEnabled(false);
    Debug::LogCapture log;
    Sphere("walker", {0, 0, 0}, 0.5f);
    Run(0.1f);
    // Two enabled recorders on the zone (the first and `after`); `off` is silent.
    EXPECT_EQ(Count("zone:walker"), 2);
    EXPECT_TRUE(after->sawFixedStep);
    // The log names both the callback that failed and the exception's own text.
    EXPECT_TRUE(log.Contains("OnTriggerEnter"));
    EXPECT_TRUE(log.Contains("boom"));
}

TEST_F(PhysicsTriggerTest, AnEntryThatDestroysTheWalkerLeavesTheWorldConsistent) {
    struct Destroyer : Component {
        // Destroys the other object while the entry is still being told to the zone's components.
        void OnTriggerEnter(Collider& other) override { GetEngine().Destroy(&other.gameObject()); }
    };
    BoxCollider* zone = Zone();
    zone->gameObject().AddComponent<Destroyer>();
    Sphere("walker", {0, 0, 0}, 0.5f);
    Run(0.5f);
    EXPECT_EQ(Count("zone:walker"), 1);
    // Only the zone's collider is left, so the walker's has been taken out of the world too.
    EXPECT_EQ(world->ColliderCount(), 1);
    EXPECT_EQ(engine.Find("walker"), nullptr);
}

}  // namespace
}  // namespace velmora
