// Ray casts, sweeps and overlaps: order, layer masks, skipped colliders and colliders that follow.
#include "platform/physics/physics_world.h"

#include <btBulletCollisionCommon.h>
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "physics_fixture.h"
#include "platform/physics/physics.h"

namespace velmora {
namespace {

using testing::PhysicsFixture;
// One frame at 60 per second, for tests that only need a frame to pass, such as one that carries
// out a destroy. Tests waiting for a static collider to be followed pass 0.02 s instead.
constexpr float kFrame = 1.0f / 60;
// Two millimetres of slack for float arithmetic in the casts. Expected distances that must be told
// apart within a test differ by far more, so a hit on the wrong surface cannot slip through.
constexpr float kTolerance = 2e-3f;

// Keeps the order of the hits, so comparing the result checks order as well as membership. A hit
// whose collider has been deleted gives a null object, and "<gone>" then keeps its place in the
// list instead of reading through null.
std::vector<std::string> NamesOf(const std::vector<RaycastHit>& hits) {
    std::vector<std::string> names;
    for (const RaycastHit& h : hits) names.push_back(h.gameObject() ? h.gameObject()->name : "<gone>");
    return names;
}

// Adds nothing to the fixture and only gives the plain tests their suite name. The parameterised
// suites derive from the same fixture together with their case type.
class PhysicsCastTest : public PhysicsFixture {};

TEST_F(PhysicsCastTest, RaycastAllReportsEveryHitNearestFirst) {
    // Made far to near, so that Bullet's own order is unlikely to be the right one by chance.
    Box("far", {0, 0, 15});
    Box("near", {0, 0, 5});
    Sphere("middle", {0, 0, 10}, 0.5f);

    // The direction has length 2 on purpose. Distances must still come out in metres: without
    // normalising, the near face at 4.5 m would be reported as 2.25.
    const auto hits = world->RaycastAll({0, 0, 0}, {0, 0, 2}, 100, LayerMask::kEverything);
    ASSERT_EQ(NamesOf(hits), (std::vector<std::string>{"near", "middle", "far"}));
    // Surfaces facing the origin: the 1 m boxes at 5 and 15 begin half a metre earlier, at 4.5 and
    // 14.5, and the sphere of radius 0.5 at 10 begins at 9.5.
    const float expected[] = {4.5f, 9.5f, 14.5f};
    // The ASSERT on the names has fixed the size at three, so the index stays within expected.
    for (size_t i = 0; i < hits.size(); ++i) {
        EXPECT_NEAR(hits[i].distance, expected[i], kTolerance) << i;
        EXPECT_NEAR(hits[i].point.z, expected[i], kTolerance) << i;
        EXPECT_NEAR(hits[i].normal.z, -1.0f, kTolerance) << i;
    }

    // The single cast has to agree with the first entry of the full list.
    RaycastHit nearest;
    ASSERT_TRUE(world->Raycast({0, 0, 0}, {0, 0, 1}, 100, LayerMask::kEverything, nearest));
    EXPECT_EQ(nearest.gameObject()->name, "near");
    // A range of 4.4 m ends 0.1 m short of the nearest face, so the length limit alone empties the
    // list.
    EXPECT_TRUE(world->RaycastAll({0, 0, 0}, {0, 0, 1}, 4.4f, LayerMask::kEverything).empty());
}

// A shot from the origin along +Z: a wall on one layer at 5 m, a target on another at 10 m.
struct MaskCase {
    // Becomes the suffix of the test's name, so it has to be unique and made of letters and digits
    // only.
    const char* name;
    uint32_t mask;
    const char* firstHit;  // "" when nothing is hit
};

class PhysicsMaskTest : public PhysicsFixture, public ::testing::WithParamInterface<MaskCase> {};

// Places three boxes one behind another on different layers, so the name of the first hit tells
// which layers the mask let through. Each case runs on a fresh fixture.
TEST_P(PhysicsMaskTest, TheLayerMaskDecidesWhatAShotHits) {
    Box("wall", {0, 0, 5}, {4, 4, 0.5f}, Layers::Obstacles);
    Box("target", {0, 0, 10}, {1, 2, 1}, Layers::Enemy);
    // Nearest of the three. It would hide the wall from every mask that includes its layer, so a
    // case expecting "wall" also proves that this layer was left out.
    Box("ignored", {0, 0, 3}, {4, 4, 0.2f}, Layers::IgnoreRaycast);

    const MaskCase& c = GetParam();
    RaycastHit hit;
    // Goes through the static Physics functions, so the mask is checked on that path too and not
    // just on direct calls to the world.
    const bool any = Physics::Raycast({0, 0, 0}, {0, 0, 1}, 50, c.mask, hit);
    // The hit is read only after a cast that reported one; a miss is compared as an empty string,
    // which matches the empty firstHit of the case.
    EXPECT_EQ(any ? hit.gameObject()->name : std::string(), c.firstHit);
    // The list version must filter in the same way, so its front entry is held to the same
    // expectation.
    const auto all = Physics::RaycastAll({0, 0, 0}, {0, 0, 1}, 50, c.mask);
    EXPECT_EQ(all.empty() ? std::string() : all.front().gameObject()->name, c.firstHit);
}

// One bit per layer: 1 + 1024 + 2048 + 8192 + 1048576 = 1059841, which are bits 0, 10, 11, 13 and
// 20. Kept as the plain number so that the layer numbering is tested against it.
const uint32_t kSightMask = 1059841;  // the enemies' sight mask: Default, 10, 11, 13, 20

// The cases go from masks of several layers to a single bit and to none. The last two expect a
// miss for different reasons: one mask has no bits at all, the other has a bit that none of the
// three boxes carries.
INSTANTIATE_TEST_SUITE_P(
    PhysicsMasks, PhysicsMaskTest,
    ::testing::Values(MaskCase{"SightMaskStopsAtTheWall", kSightMask, "wall"},
                      MaskCase{"MaskWithoutTheWallPassesIt", LayerMask::GetMask("Default", "Enemy"),
                               "target"},
                      MaskCase{"DefaultLayersSkipIgnoreRaycast", LayerMask::kDefaultRaycastLayers, "wall"},
                      MaskCase{"EverythingHitsIgnoreRaycastToo", LayerMask::kEverything, "ignored"},
                      MaskCase{"OnlyTheWallLayer", LayerMask::Bit(Layers::Obstacles), "wall"},
                      MaskCase{"NothingHitsNothing", LayerMask::kNothing, ""},
                      MaskCase{"AnUnrelatedLayer", LayerMask::Bit(Layers::Water), ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsCastTest, AHitFollowsTheObjectsLayerAtCastTime) {
    BoxCollider* body = Box("body", {0, 0, 5}, {1, 1, 1}, Layers::Enemy);
    const uint32_t enemies = LayerMask::Bit(Layers::Enemy);
    RaycastHit hit;
    EXPECT_TRUE(world->Raycast({0, 0, 0}, {0, 0, 1}, 10, enemies, hit));
    // The layer is assigned directly and no frame runs before the next cast, so the cast itself
    // has to look at the current layer. A filter stored when the collider was made would still
    // report the body.
    body->gameObject().layer = Layers::Ragdoll;  // a death moves the body to another layer
    EXPECT_FALSE(world->Raycast({0, 0, 0}, {0, 0, 1}, 10, enemies, hit));
}

TEST_F(PhysicsCastTest, ARayStartingInsideAColliderDoesNotHitIt) {
    // Reaches from -2 to 2 on each axis, so the ray starts at its centre and leaves through the
    // face at z = 2. That exit is not a hit, and the room does not block what lies behind it.
    Box("room", {0, 0, 0}, {4, 4, 4});
    Box("outside", {0, 0, 6});
    EXPECT_EQ(NamesOf(world->RaycastAll({0, 0, 0}, {0, 0, 1}, 20, LayerMask::kEverything)),
              (std::vector<std::string>{"outside"}));
}

TEST_F(PhysicsCastTest, TriggersArePassedThroughUnlessAskedFor) {
    // Stands in front of the wall, so a trigger that counted by default would show up as an extra
    // first entry.
    Make<BoxCollider>("zone", {0, 0, 4}, Layers::Default, [](BoxCollider& b) { b.SetTrigger(true); });
    Box("wall", {0, 0, 8});
    EXPECT_EQ(NamesOf(world->RaycastAll({0, 0, 0}, {0, 0, 1}, 20, LayerMask::kEverything)),
              (std::vector<std::string>{"wall"}));
    // Only the trigger setting differs from the default options used by the cast above, so the
    // extra hit can come from nothing else.
    QueryOptions withTriggers;
    withTriggers.triggers = QueryTriggerInteraction::Collide;
    EXPECT_EQ(NamesOf(world->RaycastAll({0, 0, 0}, {0, 0, 1}, 20, LayerMask::kEverything, withTriggers)),
              (std::vector<std::string>{"zone", "wall"}));
}

// The two spheres are skipped for different reasons: "self" because it is the caster named in the
// options, "friend" because that pair is set to ignore each other. The wall behind shows that the
// ray still travels on.
TEST_F(PhysicsCastTest, TheCasterAndWhatItIgnoresAreSkipped) {
    SphereCollider* self = Sphere("self", {0, 0, 2}, 0.5f);
    SphereCollider* friendly = Sphere("friend", {0, 0, 5}, 0.5f);
    Box("wall", {0, 0, 8});
    Physics::IgnoreCollision(*self, *friendly);
    // Read with the arguments swapped, since ignoring belongs to the pair and not to one side of
    // it.
    EXPECT_TRUE(Physics::GetIgnoreCollision(*friendly, *self));

    QueryOptions options;
    options.ignore = self;
    EXPECT_EQ(NamesOf(world->RaycastAll({0, 0, 0}, {0, 0, 1}, 20, LayerMask::kEverything, options)),
              (std::vector<std::string>{"wall"}));
    // Without the caster the same ray sees everything.
    EXPECT_EQ(NamesOf(world->RaycastAll({0, 0, 0}, {0, 0, 1}, 20, LayerMask::kEverything)),
              (std::vector<std::string>{"self", "friend", "wall"}));

    // Passing false takes the pair's entry back. The same options then skip the caster alone, and
    // "friend" is hit again.
    Physics::IgnoreCollision(*self, *friendly, false);
    EXPECT_FALSE(Physics::GetIgnoreCollision(*self, *friendly));
    EXPECT_EQ(NamesOf(world->RaycastAll({0, 0, 0}, {0, 0, 1}, 20, LayerMask::kEverything, options)),
              (std::vector<std::string>{"friend", "wall"}));
}

TEST_F(PhysicsCastTest, AMovingColliderIsFollowedBeforeEveryCast) {
    SphereCollider* mover = Sphere("mover", {0, 0, 5}, 0.5f);
    RaycastHit hit;
    ASSERT_TRUE(world->Raycast({0, 0, 0}, {0, 0, 1}, 20, LayerMask::kEverything, hit));
    EXPECT_NEAR(hit.distance, 4.5f, kTolerance);

    // Only the transform is told of the move. The sphere's surface is now at 9 - 0.5 = 8.5, and
    // the cast has to bring Bullet up to date before it shoots.
    mover->transform().SetLocalPosition({0, 0, 9});  // no frame in between
    ASSERT_TRUE(world->Raycast({0, 0, 0}, {0, 0, 1}, 20, LayerMask::kEverything, hit));
    EXPECT_NEAR(hit.distance, 8.5f, kTolerance);
    // A change of size takes the same route as a move: 9 - 1 = 8.
    mover->SetRadius(1.0f);
    ASSERT_TRUE(world->Raycast({0, 0, 0}, {0, 0, 1}, 20, LayerMask::kEverything, hit));
    EXPECT_NEAR(hit.distance, 8.0f, kTolerance);
}

TEST_F(PhysicsCastTest, AStaticColliderIsFollowedAtTheNextPhysicsStep) {
    // The fixture's Box is static where its Sphere is a moving collider, and that difference is
    // what separates this test from the one before it.
    BoxCollider* wall = Box("wall", {0, 0, 5});
    wall->transform().SetLocalPosition({0, 0, 9});
    RaycastHit hit;
    ASSERT_TRUE(world->Raycast({0, 0, 0}, {0, 0, 1}, 20, LayerMask::kEverything, hit));
    EXPECT_NEAR(hit.distance, 4.5f, kTolerance);  // still where it was: static means "does not move"
    // Long enough for a physics step to run, which is when static colliders are brought up to
    // date. The wall's near face then moves from 4.5 to 8.5.
    engine.Frame(0.02f);
    ASSERT_TRUE(world->Raycast({0, 0, 0}, {0, 0, 1}, 20, LayerMask::kEverything, hit));
    EXPECT_NEAR(hit.distance, 8.5f, kTolerance);
}

// Physics hears of changes instead of looking for them: through the transforms (a parent's move
// included, also when nobody read the placement in between) and through the fields' setters.
TEST_F(PhysicsCastTest, EveryChangeReachesTheCastsThatShouldSeeIt) {
    // Returns -1 for a miss, which no real hit can produce, so hits and misses can be checked
    // through one number.
    const auto distance = [&] {
        RaycastHit hit;
        return world->Raycast({0, 0, 0}, {0, 0, 1}, 40, LayerMask::kEverything, hit) ? hit.distance : -1.0f;
    };
    SphereCollider* ball = Sphere("ball", {0, 0, 5}, 0.5f);
    GameObject* carrier = engine.CreateObject("carrier");
    // The carrier still stands at the origin, so the ball stays at z = 5. From here on its world
    // position is the carrier's z plus 5.
    ball->transform().SetParent(&carrier->transform);
    EXPECT_NEAR(distance(), 4.5f, kTolerance);

    // The ball's own transform is not touched. The parent's move has to reach the child's
    // collider: 2 + 5 - 0.5 = 6.5.
    carrier->transform.SetLocalPosition({0, 0, 2});  // the ball is now at 7
    EXPECT_NEAR(distance(), 6.5f, kTolerance);
    carrier->transform.SetLocalPosition({0, 0, 3});  // two moves, no reading between them
    carrier->transform.SetLocalPosition({0, 0, 4});
    EXPECT_NEAR(distance(), 8.5f, kTolerance);
    EXPECT_NEAR(ball->transform().position().z, 9.0f, kTolerance);  // someone else reads it first
    // The read just before has already brought the ball's world position up to date. This later
    // move must be announced all the same, giving 5 + 5 - 0.5 = 9.5.
    carrier->transform.SetLocalPosition({0, 0, 5});
    EXPECT_NEAR(distance(), 9.5f, kTolerance);
    // The centre is an offset within the collider: the sphere moves to z = 9 while its object
    // stays at 10, so the surface is at 8.5.
    ball->SetCenter({0, 0, -1});
    EXPECT_NEAR(distance(), 8.5f, kTolerance);
    // Becoming static moves nothing, so the distance has to stay as it was.
    ball->SetStatic(true);
    EXPECT_NEAR(distance(), 8.5f, kTolerance);
    ball->SetRadius(1.5f);  // a static collider's new size waits for the step
    EXPECT_NEAR(distance(), 8.5f, kTolerance);
    // The step applies the waiting radius: 9 - 1.5 = 7.5.
    engine.Frame(0.02f);
    EXPECT_NEAR(distance(), 7.5f, kTolerance);
    ball->SetStatic(false);  // moving again: followed before the next cast
    // All earlier changes add up here: carrier 10, ball 5, centre -1 and radius 1.5 give 12.5.
    carrier->transform.SetLocalPosition({0, 0, 10});
    EXPECT_NEAR(distance(), 12.5f, kTolerance);
    // Casts pass through triggers by default and nothing else stands on the ray, so the helper
    // reports a miss.
    ball->SetTrigger(true);
    EXPECT_FLOAT_EQ(distance(), -1.0f);
}

// Colliders of the same volume share Bullet's shape; a change of one is its own.
TEST_F(PhysicsCastTest, CollidersOfOneVolumeShareAShapeButNotItsChanges) {
    // The two spheres stand 3 m to either side of the axis, so a ray fired at x = -3 or x = 3
    // meets one of them only.
    SphereCollider* left = Sphere("left", {-3, 0, 5}, 0.5f);
    Sphere("right", {3, 0, 5}, 0.5f);
    const auto distance = [&](float x) {
        RaycastHit hit;
        return world->Raycast({x, 0, 0}, {0, 0, 1}, 20, LayerMask::kEverything, hit) ? hit.distance : -1.0f;
    };
    // Counted after a cast, which sends every change to Bullet.
    const auto shapesInBullet = [&] {
        // A set of pointers counts shapes by identity: two objects using the same shape add one
        // entry.
        std::set<const btCollisionShape*> shapes;
        const btCollisionObjectArray& objects = world->bulletWorld().getCollisionObjectArray();
        for (int i = 0; i < objects.size(); ++i) shapes.insert(objects[i]->getCollisionShape());
        return shapes.size();
    };
    EXPECT_NEAR(distance(-3), 4.5f, kTolerance);
    EXPECT_EQ(shapesInBullet(), 1u);
    // Must give the left sphere another shape. Resizing the shared one in place would also pull
    // the right sphere's surface from 4.5 to 4.0, which the checks below would catch.
    left->SetRadius(1.0f);
    EXPECT_NEAR(distance(-3), 4.0f, kTolerance);
    EXPECT_NEAR(distance(3), 4.5f, kTolerance);
    EXPECT_EQ(shapesInBullet(), 2u);
    left->SetRadius(0.5f);  // back to the shared volume
    EXPECT_NEAR(distance(-3), 4.5f, kTolerance);
    // Back to one, so the left sphere has found the shared shape again and not made a second one
    // of equal size.
    EXPECT_EQ(shapesInBullet(), 1u);
}

// A collider on a child of a moved, turned and scaled parent, hit by a ray along +Z from the origin.
struct PlacementCase {
    const char* name;
    int kind;  // 0 box, 1 sphere, 2 capsule
    // The child keeps its own scale at one, so this is the whole scale that acts on the collider.
    Vec3 parentScale;
    // Degrees about the vertical axis.
    float parentYaw;
    float expectedDistance;
};

class PhysicsPlacementTest : public PhysicsFixture, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(PhysicsPlacementTest, ACollidersVolumeFollowsItsObjectsWorldPlacementAndScale) {
    const PlacementCase& c = GetParam();
    // The parent is placed, scaled and turned first, then the child and its collider are added
    // below it, so every expected distance depends on values the collider takes over from its
    // parent.
    GameObject* made = engine.Instantiate([&](Engine& e) {
        GameObject* parent = e.CreateObject("parent");
        parent->transform.SetLocalPosition({0, 0, 10});
        parent->transform.SetLocalScale(c.parentScale);
        parent->transform.SetLocalRotation(Euler(0, c.parentYaw, 0));
        GameObject* child = e.CreateObject("child", parent);
        // The child sits exactly on the parent, so a shift along the ray can come only from the
        // collider's own centre.
        child->transform.SetLocalPosition({0, 0, 0});
        if (c.kind == 0) {
            auto* b = child->AddComponent<BoxCollider>();
            b->SetSize({1, 1, 1});
            b->SetCenter({0, 0, -1});  // 1 m towards the origin in the parent's unscaled, unturned axes
        } else if (c.kind == 1) {
            child->AddComponent<SphereCollider>()->SetRadius(1);
        } else {
            auto* cap = child->AddComponent<CapsuleCollider>();
            cap->SetRadius(0.5f);
            cap->SetHeight(4);
            cap->SetDirection(2);  // lying along the parent's Z
        }
        return parent;
    });
    ASSERT_NE(made, nullptr);
    RaycastHit hit;
    // An ASSERT, since the lines after it read the hit.
    ASSERT_TRUE(world->Raycast({0, 0, 0}, {0, 0, 1}, 50, LayerMask::kEverything, hit));
    EXPECT_NEAR(hit.distance, c.expectedDistance, 5e-3f);
    // The hit names the object that carries the collider, not the root of its hierarchy.
    EXPECT_EQ(hit.gameObject()->name, "child");
}

// Worked from the parent at z = 10. The box turned half round has its centre at 11 and its near
// face at 10.5. The sphere with scale 3 on Y alone has radius 3 in all directions, so it is met at
// 7 even though the ray runs along Z. The capsule stretched twofold along Z is 8 m long, half of
// which reaches 4 m towards the origin, to 6.
INSTANTIATE_TEST_SUITE_P(
    PhysicsPlacements, PhysicsPlacementTest,
    ::testing::Values(
        // Box: centre at 10 - 1 x scale.z, near face half a size x scale.z closer.
        PlacementCase{"BoxUnscaled", 0, {1, 1, 1}, 0, 8.5f},
        PlacementCase{"BoxScaledAlongTheRay", 0, {1, 1, 2}, 0, 10 - 2 - 1},
        // Turned half round: the centre offset now points away from the origin.
        PlacementCase{"BoxTurnedHalfRound", 0, {1, 1, 1}, 180, 10.5f},
        // A sphere takes the largest scale axis.
        PlacementCase{"SphereUnscaled", 1, {1, 1, 1}, 0, 9},
        PlacementCase{"SphereScaledOnOneAxis", 1, {1, 3, 1}, 0, 7},
        // A capsule 4 m long along Z reaches 2 m towards the origin; across a quarter turn only its radius.
        PlacementCase{"CapsuleAlongTheRay", 2, {1, 1, 1}, 0, 8},
        PlacementCase{"CapsuleTurnedAcross", 2, {1, 1, 1}, 90, 9.5f},
        PlacementCase{"CapsuleStretched", 2, {1, 1, 2}, 0, 6}),
    [](const auto& info) { return std::string(info.param.name); });

// A ray meets each kind of volume where it first enters it, with the surface's outward normal
// there, off the axis and through turned objects as much as head on.
TEST_F(PhysicsCastTest, ARayEntersEachVolumeAtItsSurfaceWithItsNormal) {
    // The distance is measured along the normalised direction, so the direction itself need not
    // have unit length.
    struct RayCase {
        const char* what;
        Vec3 from, direction;
        float distance;
        Vec3 normal;
    };
    // The volumes stand 20 m apart along X, so a ray of one case cannot meet the volume of
    // another.
    Sphere("sphere", {0, 0, 10}, 1);
    Box("box", {20, 0, 10}, {2, 2, 2});
    Make<BoxCollider>("turned", {40, 0, 10}, Layers::Default, [](BoxCollider& b) {
        b.SetSize({2, 2, 2});
        // An eighth of a turn points a vertical edge at the ray, which then meets a slanting face
        // on either side of that edge.
        b.transform().SetRotation(Euler(0, 45, 0));
    });
    Make<CapsuleCollider>("lying", {60, 0, 10}, Layers::Default, [](CapsuleCollider& c) {
        c.SetRadius(0.5f);
        c.SetHeight(3);
        c.SetDirection(0);  // along X: the caps' centres at 59 and 61
    });
    Make<CapsuleCollider>("standing", {80, 0, 0}, Layers::Default, [](CapsuleCollider& c) {
        c.SetRadius(0.5f);
        c.SetHeight(2);
    });
    // Sine and cosine of 45 degrees, the parts of the turned box's face normal.
    const float s = std::sqrt(0.5f);
    // Sphere: 0.6 off the axis, the surface is sqrt(1 - 0.36) = 0.8 before the centre, so 9.2.
    // Slanting ray: it goes 9 m along Z with a direction of length sqrt(1.01). Turned box: its
    // edge is sqrt(2) before the centre, and 0.5 m to the side the face lies 0.5 m further back.
    // Cap: 0.2 from its centre at 61, so sqrt(0.25 - 0.04) = sqrt(0.21) before it, with 0.2 / 0.5
    // = 0.4 as the normal's X.
    const RayCase cases[] = {
        {"off the sphere's centre", {0.6f, 0, 0}, {0, 0, 1}, 9.2f, {0.6f, 0, -0.8f}},
        {"slanting onto the box's near face", {20, 0, 0}, {0.1f, 0, 1}, 9 * std::sqrt(1.01f), {0, 0, -1}},
        {"onto a face of the turned box", {40.5f, 0, 0}, {0, 0, 1}, 10 - std::sqrt(2.0f) + 0.5f, {s, 0, -s}},
        {"onto the lying capsule's side", {60.3f, 0, 0}, {0, 0, 1}, 9.5f, {0, 0, -1}},
        {"onto the lying capsule's cap",
         {61.2f, 0, 0},
         {0, 0, 1},
         10 - std::sqrt(0.21f),
         {0.4f, 0, -std::sqrt(0.21f) / 0.5f}},
        {"down onto the standing capsule", {80, 5, 0}, {0, -1, 0}, 4, {0, 1, 0}},
    };
    for (const RayCase& c : cases) {
        SCOPED_TRACE(c.what);
        RaycastHit hit;
        ASSERT_TRUE(world->Raycast(c.from, c.direction, 50, LayerMask::kEverything, hit));
        EXPECT_NEAR(hit.distance, c.distance, 5e-3f);
        // Rebuilt from the expected distance and not the reported one, so an error in the hit's
        // point cannot hide behind an equal error in its distance.
        const Vec3 point = c.from + glm::normalize(c.direction) * c.distance;
        EXPECT_LT(glm::distance(hit.point, point), 5e-3f);
        EXPECT_LT(glm::distance(hit.normal, c.normal), 1e-2f);
    }
    // From inside a volume, or pointing away from it, nothing is hit.
    RaycastHit hit;
    EXPECT_FALSE(world->Raycast({0, 0, 10}, {0, 0, 1}, 5, LayerMask::kEverything, hit));
    // Starts at the middle of the lying capsule and runs along its axis to the tip at 61.5,
    // passing from the straight part into the cap. Neither part may report a hit from inside.
    EXPECT_FALSE(world->Raycast({60, 0, 10}, {1, 0, 0}, 1.5f, LayerMask::kEverything, hit));
    EXPECT_FALSE(world->Raycast({0, 0, 8}, {0, 0, -1}, 50, LayerMask::kEverything, hit));
}

// With radius 1 and height 0.5 the straight part would have a negative length. It counts as zero,
// which leaves a sphere of radius 1: 9 m away along Z, and 4 m away from 5 m above. Taking the
// height literally would give 4.75 from above.
TEST_F(PhysicsCastTest, ACapsuleShorterThanItsWidthIsASphere) {
    Make<CapsuleCollider>("ball", {0, 0, 10}, Layers::Default, [](CapsuleCollider& c) {
        c.SetRadius(1);
        c.SetHeight(0.5f);
    });
    RaycastHit hit;
    ASSERT_TRUE(world->Raycast({0, 0, 0}, {0, 0, 1}, 50, LayerMask::kEverything, hit));
    EXPECT_NEAR(hit.distance, 9.0f, kTolerance);
    ASSERT_TRUE(world->Raycast({0, 5, 10}, {0, -1, 0}, 50, LayerMask::kEverything, hit));
    EXPECT_NEAR(hit.distance, 4.0f, kTolerance);
}

TEST_F(PhysicsCastTest, SwitchedOffOrDestroyedCollidersAreNotHit) {
    BoxCollider* wall = Box("wall", {0, 0, 5});
    BoxCollider* back = Box("back", {0, 0, 8});
    auto names = [&] { return NamesOf(world->RaycastAll({0, 0, 0}, {0, 0, 1}, 20, LayerMask::kEverything)); };
    // Switches off the component alone; further down the other box is taken out by deactivating
    // its whole object. Both ways have to remove the collider from casts and bring it back.
    wall->SetEnabled(false);
    EXPECT_EQ(names(), (std::vector<std::string>{"back"}));
    wall->SetEnabled(true);
    back->gameObject().SetActive(false);
    EXPECT_EQ(names(), (std::vector<std::string>{"wall"}));
    back->gameObject().SetActive(true);
    EXPECT_EQ(names(), (std::vector<std::string>{"wall", "back"}));
    EXPECT_EQ(world->ColliderCount(), 2);

    // Taken while both boxes exist and held across the destroy, to see what an old result does
    // once its collider is gone.
    const auto kept = world->RaycastAll({0, 0, 0}, {0, 0, 1}, 20, LayerMask::kEverything);
    engine.Destroy(&wall->gameObject());
    // The frame lets the destroy take effect before the colliders are listed again.
    engine.Frame(kFrame);
    EXPECT_EQ(names(), (std::vector<std::string>{"back"}));
    EXPECT_EQ(world->ColliderCount(), 1);
    // A hit kept from before reads empty rather than pointing at a deleted collider.
    EXPECT_EQ(kept.front().gameObject(), nullptr);
    EXPECT_FALSE(kept.front().collider);
}

TEST_F(PhysicsCastTest, SphereCastStopsWhereTheSphereFirstTouches) {
    Box("wall", {0, 0, 5}, {4, 4, 2}, Layers::Environment);  // near face at z = 4
    RaycastHit hit;
    ASSERT_TRUE(world->SphereCast({0, 0, 0}, 0.3f, {0, 0, 1}, 20, LayerMask::kEverything, hit));
    // The distance is how far the sphere's centre travels, 4 - 0.3 = 3.7, while the point is where
    // the surfaces meet, at z = 4.
    EXPECT_NEAR(hit.distance, 3.7f, kTolerance);
    EXPECT_NEAR(hit.point.z, 4.0f, kTolerance);
    EXPECT_NEAR(hit.normal.z, -1.0f, kTolerance);
    EXPECT_EQ(hit.gameObject()->name, "wall");
    // Too short, and a mask without the wall's layer.
    EXPECT_FALSE(world->SphereCast({0, 0, 0}, 0.3f, {0, 0, 1}, 3.6f, LayerMask::kEverything, hit));
    // The length is ample here, so the layer alone turns the hit into a miss.
    EXPECT_FALSE(world->SphereCast({0, 0, 0}, 0.3f, {0, 0, 1}, 20, LayerMask::Bit(Layers::Enemy), hit));
    // Passing beside the wall's edge, the sphere's radius decides.
    EXPECT_TRUE(world->SphereCast({2.2f, 0, 0}, 0.3f, {0, 0, 1}, 20, LayerMask::kEverything, hit));
    EXPECT_FALSE(world->SphereCast({2.4f, 0, 0}, 0.3f, {0, 0, 1}, 20, LayerMask::kEverything, hit));
}

TEST_F(PhysicsCastTest, ASweepStartingInsideAColliderPassesThroughIt) {
    Sphere("player", {0, 0, 0}, 0.5f, Layers::Player);
    Box("wall", {0, 0, 5}, {4, 4, 2});
    RaycastHit hit;
    // The sphere starts within the player, as a sweep from a character's own position does. That
    // overlap must not count as a hit at distance zero.
    ASSERT_TRUE(world->SphereCast({0, 0, 0.2f}, 0.3f, {0, 0, 1}, 20, LayerMask::kEverything, hit));
    EXPECT_EQ(hit.gameObject()->name, "wall");
    // The face at 4 less the radius 0.3 and the start at 0.2 leaves 3.5.
    EXPECT_NEAR(hit.distance, 3.5f, kTolerance);
}

TEST_F(PhysicsCastTest, CapsuleCastMeetsTheWallWithItsNearestCap) {
    Box("wall", {0, 0, 5}, {4, 4, 2});
    RaycastHit hit;
    // An upright capsule 0.4 m in radius, moved forwards.
    ASSERT_TRUE(
        world->CapsuleCast({0, -0.5f, 0}, {0, 0.5f, 0}, 0.4f, {0, 0, 1}, 20, LayerMask::kEverything, hit));
    // The two points are the centres of the caps, so only the radius lies ahead of them: 4 - 0.4 =
    // 3.6.
    EXPECT_NEAR(hit.distance, 3.6f, kTolerance);
    // Lying along the direction of travel: its front cap is 0.5 m further ahead.
    ASSERT_TRUE(
        world->CapsuleCast({0, 0, -0.5f}, {0, 0, 0.5f}, 0.4f, {0, 0, 1}, 20, LayerMask::kEverything, hit));
    // The front cap's centre starts at 0.5, so 4 - 0.5 - 0.4 = 3.1.
    EXPECT_NEAR(hit.distance, 3.1f, kTolerance);
}

TEST_F(PhysicsCastTest, OverlapSphereListsWhatItTouches) {
    Box("touching", {1.2f, 0, 0});  // face at x = 0.7
    Box("apart", {3, 0, 0});
    // Its surface comes to 0.7 m from the origin, so the 1 m sphere touches it although its centre
    // lies right on the border.
    Sphere("enemy", {0, 0, -1}, 0.3f, Layers::Enemy);
    auto names = [](const std::vector<Collider*>& found) {
        std::vector<std::string> n;
        for (Collider* c : found) n.push_back(c->gameObject().name);
        return n;
    };
    EXPECT_EQ(names(world->OverlapSphere({0, 0, 0}, 1.0f, LayerMask::kEverything)),
              (std::vector<std::string>{"touching", "enemy"}));
    EXPECT_EQ(names(world->OverlapSphere({0, 0, 0}, 1.0f, LayerMask::Bit(Layers::Enemy))),
              (std::vector<std::string>{"enemy"}));
    // The nearest face on the Default layer is at 0.7, just out of reach of a radius of 0.6.
    EXPECT_TRUE(world->OverlapSphere({0, 0, 0}, 0.6f, LayerMask::Bit(Layers::Default)).empty());
}

TEST_F(PhysicsCastTest, MalformedCastsHitNothingAndInfiniteOnesAreCut) {
    Box("wall", {0, 0, 5});
    // Raised by 100 m so that the rays along the axis never meet it; only the infinite cast at the
    // same height does.
    Box("far", {0, 100, 9000}, {10, 10, 10});
    RaycastHit hit;
    const float nan = std::nanf("");
    // A zero direction cannot be normalised. This and the casts with NaN or a negative length must
    // end as empty results before such values reach Bullet's arithmetic.
    EXPECT_TRUE(world->RaycastAll({0, 0, 0}, {0, 0, 0}, 20, LayerMask::kEverything).empty());
    EXPECT_TRUE(world->RaycastAll({nan, 0, 0}, {0, 0, 1}, 20, LayerMask::kEverything).empty());
    EXPECT_TRUE(world->RaycastAll({0, 0, 0}, {0, 0, 1}, -5, LayerMask::kEverything).empty());
    EXPECT_TRUE(world->RaycastAll({0, 0, 0}, {0, 0, 1}, nan, LayerMask::kEverything).empty());
    EXPECT_FALSE(world->SphereCast({0, 0, 0}, 0.3f, {0, 0, 0}, 20, LayerMask::kEverything, hit));
    // Both ends are the same point, so the line has neither length nor direction.
    EXPECT_FALSE(world->Linecast({0, 0, 0}, {0, 0, 0}, LayerMask::kEverything, hit));
    EXPECT_TRUE(world->Linecast({0, 0, 0}, {0, 0, 6}, LayerMask::kEverything, hit));
    EXPECT_NEAR(hit.distance, 4.5f, kTolerance);
    // An infinite length is replaced by a finite one that still has to reach the box's face at
    // 9000 - 5 = 8995. The wider tolerance allows for rounding over so long a ray.
    EXPECT_TRUE(world->Raycast({0, 100, 0}, {0, 0, 1}, Physics::kInfinity, LayerMask::kEverything, hit));
    EXPECT_NEAR(hit.distance, 8995.0f, 0.5f);
}

TEST_F(PhysicsCastTest, AColliderWithANonFinitePlacementIsLeftOutAndComesBackWhenFixed) {
    SphereCollider* broken = Sphere("broken", {0, 0, 5}, 0.5f);
    Box("wall", {0, 0, 8});
    // Opened before the placement is broken, so that it is listening when the warning comes.
    Debug::LogCapture log;
    broken->transform().SetLocalPosition({0, std::nanf(""), 5});
    RaycastHit hit;
    // The broken sphere stood in front of the wall. It is left out, the rest of the world goes on
    // working, and the wall is what the ray finds.
    ASSERT_TRUE(world->Raycast({0, 0, 0}, {0, 0, 1}, 20, LayerMask::kEverything, hit));
    EXPECT_EQ(hit.gameObject()->name, "wall");
    EXPECT_TRUE(log.Contains("non-finite"));
    engine.Frame(kFrame);
    // A finite position is all it takes: the sphere is hit again by the next cast, with no need to
    // switch it off and on.
    broken->transform().SetLocalPosition({0, 0, 5});
    ASSERT_TRUE(world->Raycast({0, 0, 0}, {0, 0, 1}, 20, LayerMask::kEverything, hit));
    EXPECT_EQ(hit.gameObject()->name, "broken");
}

// Uses a bare engine, since the fixture would install a physics world. The queries must come back
// empty and leave a message that names the remedy.
TEST(PhysicsWithoutWorld, QueriesHitNothingAndSayWhy) {
    // Keeps the expected messages out of the test output; they are still captured below. It is
    // switched on again at the end for the tests that follow.
    Debug::SetConsoleEnabled(false);
    Debug::LogCapture log;
    {
        Engine engine;
        GameObject* o = engine.CreateObject("wall");
        o->transform.SetLocalPosition({0, 0, 5});
        o->AddComponent<BoxCollider>();
        RaycastHit hit;
        EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 20, LayerMask::kEverything, hit));
        // Called without length and mask, so the short form with its default arguments is covered
        // too.
        EXPECT_TRUE(Physics::RaycastAll({0, 0, 0}, {0, 0, 1}).empty());
    }
    EXPECT_TRUE(log.Contains("has no physics world"));
    EXPECT_TRUE(log.Contains("install PhysicsWorld"));
    Debug::SetConsoleEnabled(true);
}

}  // namespace
}  // namespace velmora
