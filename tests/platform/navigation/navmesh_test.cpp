// Building the navigation mesh and asking it for points, paths and straight walks.
#include "platform/navigation/navmesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "nav_fixture.h"
#include "platform/core/engine.h"
#include "platform/physics/collider.h"

namespace velmora {
namespace {

using testing::YardGeometry;
using testing::YardMesh;

// Distance across from a point to the wall (0.5 m thick, from z = -8 to 8 at x = 0).
float FromWall(Vec3 p) {
    const float dx = std::max(std::fabs(p.x) - 0.25f, 0.0f);
    const float dz = std::max(std::fabs(p.z) - 8.0f, 0.0f);
    return std::hypot(dx, dz);
}

TEST(NavMeshBuild, TheYardIsWalkableAtGroundHeightExceptWhereTheWallStands) {
    const auto mesh = YardMesh();
    ASSERT_TRUE(mesh);
    EXPECT_GT(mesh->PolygonCount(), 0);
    EXPECT_GE(mesh->TileCount(), 1);

    NavMeshHit hit;
    ASSERT_TRUE(mesh->SamplePosition({-5, 0, 0}, 0.5f, hit));
    EXPECT_NEAR(hit.position.x, -5, 0.05f);
    EXPECT_NEAR(hit.position.y, 0, 0.1f);  // given at ground height, not a cell above it
    EXPECT_NEAR(hit.distance, std::fabs(hit.position.y), 0.05f);
    // On the step, 0.3 m up.
    ASSERT_TRUE(mesh->SamplePosition({-10, 0.3f, -10}, 0.5f, hit));
    EXPECT_NEAR(hit.position.y, 0.3f, 0.1f);

    // The mesh keeps the agent radius (0.5 m) clear of the wall, a voxel more where the wall's side
    // falls inside a cell: its edge is 0.75 to 1.0 m from the wall's middle.
    EXPECT_FALSE(mesh->SamplePosition({0, 0, 0}, 0.7f, hit));
    ASSERT_TRUE(mesh->SamplePosition({0, 0, 0}, 1.5f, hit));
    EXPECT_GE(std::fabs(hit.position.x), 0.75f);
    EXPECT_LE(std::fabs(hit.position.x), 1.05f);
    // Far outside the yard.
    EXPECT_FALSE(mesh->SamplePosition({0, 0, 40}, 5, hit));
    EXPECT_FALSE(mesh->SamplePosition({0, 0, 0}, -1, hit));
}

TEST(NavMeshBuild, APathGoesRoundTheWallNeverThroughIt) {
    const auto mesh = YardMesh();
    NavMeshPath path;
    ASSERT_TRUE(mesh->FindPath({-5, 0, 0}, {5, 0, 0}, path));
    EXPECT_EQ(path.status, NavMeshPathStatus::Complete);
    ASSERT_GE(path.corners.size(), 3u);
    EXPECT_NEAR(path.corners.front().x, -5, 0.05f);
    EXPECT_NEAR(path.corners.back().x, 5, 0.05f);
    // Round either end of the wall: at least twice the way from (+-5, 0) to (0, 8.5).
    EXPECT_GT(path.Length(), 2 * std::hypot(5.0f, 8.5f) - 0.5f);
    EXPECT_LT(path.Length(), 2 * std::hypot(5.0f, 8.5f) + 1.5f);
    for (size_t i = 1; i < path.corners.size(); ++i) {
        // Sample each leg finely: it keeps clear of the wall (Recast cuts the mesh's corners a
        // little, so round the wall's ends the clearance is a bit under the radius).
        for (int k = 0; k <= 20; ++k) {
            const Vec3 p = glm::mix(path.corners[i - 1], path.corners[i], k / 20.0f);
            EXPECT_GT(FromWall(p), 0.25f) << "leg " << i << " at " << p.x << "," << p.z;
        }
    }
    // Beside the wall, the way is straight.
    ASSERT_TRUE(mesh->FindPath({-5, 0, 10}, {5, 0, 10}, path));
    EXPECT_EQ(path.corners.size(), 2u);
    EXPECT_NEAR(path.Length(), 10, 0.1f);
}

TEST(NavMeshBuild, AnUnreachableEndGivesAPartialPathAndAnOffMeshEndNone) {
    const auto mesh = YardMesh();
    NavMeshPath path;
    // The pillar's top is walkable but 6 m up: no way there.
    ASSERT_TRUE(mesh->FindPath({5, 0, 5}, {10, 6, 10}, path));
    EXPECT_EQ(path.status, NavMeshPathStatus::Partial);
    EXPECT_LT(path.corners.back().y, 1.0f);
    EXPECT_FALSE(mesh->FindPath({5, 0, 5}, {60, 0, 60}, path));
    EXPECT_EQ(path.status, NavMeshPathStatus::Invalid);
    EXPECT_TRUE(path.corners.empty());
}

TEST(NavMeshBuild, AStraightWalkStopsAtTheWallsEdge) {
    const auto mesh = YardMesh();
    NavMeshHit hit;
    NavMeshHit edge;
    ASSERT_TRUE(mesh->SamplePosition({-0.3f, 0, 0}, 1.5f, edge));
    EXPECT_TRUE(mesh->Raycast({-5, 0, 0}, {5, 0, 0}, hit));
    EXPECT_TRUE(hit.hit);
    EXPECT_NEAR(hit.position.x, edge.position.x, 0.05f);
    EXPECT_NEAR(hit.distance, 5 + edge.position.x, 0.05f);
    EXPECT_NEAR(std::fabs(hit.normal.x), 1.0f, 0.05f);
    EXPECT_FALSE(mesh->Raycast({-5, 0, 10}, {5, 0, 10}, hit));
    EXPECT_FALSE(hit.hit);
}

struct BadBuild {
    const char* name;
    NavMeshBuildSettings settings;
    int geometry;  // 0 the yard, 1 nothing, 2 an index out of range, 3 a NaN vertex
    const char* error;
};

class NavMeshBadBuildTest : public ::testing::TestWithParam<BadBuild> {};

TEST_P(NavMeshBadBuildTest, IsRefusedWithAReason) {
    const BadBuild& c = GetParam();
    NavMeshGeometry g;
    if (c.geometry != 1) g = YardGeometry();
    if (c.geometry == 2) g.triangles.back() = 100000;
    if (c.geometry == 3) g.vertices[4] = std::nanf("");
    std::string error;
    EXPECT_FALSE(NavMesh::Build(g, c.settings, &error));
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
}

NavMeshBuildSettings With(float NavMeshBuildSettings::*field, float value) {
    NavMeshBuildSettings s;
    s.*field = value;
    return s;
}

NavMeshBuildSettings WithTiles(int tileSize) {
    NavMeshBuildSettings s;
    s.tileSize = tileSize;
    return s;
}

INSTANTIATE_TEST_SUITE_P(
    NavMeshBadBuilds, NavMeshBadBuildTest,
    ::testing::Values(
        BadBuild{"NegativeRadius", With(&NavMeshBuildSettings::agentRadius, -1), 0, "agentRadius"},
        BadBuild{"NaNClimb", With(&NavMeshBuildSettings::agentClimb, NAN), 0, "finite"},
        BadBuild{"ZeroCell", With(&NavMeshBuildSettings::cellSize, 0), 0, "cellSize"},
        BadBuild{"Vertical", With(&NavMeshBuildSettings::agentSlope, 90), 0, "agentSlope"},
        BadBuild{"TooShort", With(&NavMeshBuildSettings::agentHeight, 0.1f), 0, "agentHeight"},
        BadBuild{"TinyTiles", WithTiles(4), 0, "tileSize"}, BadBuild{"NoGeometry", {}, 1, "no geometry"},
        BadBuild{"IndexOutOfRange", {}, 2, "out of range"}, BadBuild{"NaNVertex", {}, 3, "non-finite"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NavMeshBuild, TooManyTilesAreRefusedNotAttempted) {
    NavMeshGeometry g;
    g.AddBox({0, -0.5f, 0}, {20000, 1, 20000});
    NavMeshBuildSettings s;
    s.tileSize = 16;
    std::string error;
    EXPECT_FALSE(NavMesh::Build(g, s, &error));
    EXPECT_NE(error.find("raise tileSize"), std::string::npos) << error;
}

TEST(NavMeshBuild, TheStaticCollidersOfASceneAreItsGeometry) {
    Debug::SetConsoleEnabled(false);
    Engine engine;  // no physics world needed: the geometry is read from the objects
    engine.Instantiate([](Engine& e) {
        auto solid = [&](const char* name, Vec3 at, Vec3 size, bool isStatic, bool trigger) {
            GameObject* o = e.CreateObject(name);
            o->transform.SetLocalPosition(at);
            auto* b = o->AddComponent<BoxCollider>();
            b->SetSize(size);
            b->SetStatic(isStatic);
            b->SetTrigger(trigger);
        };
        solid("ground", {0, -0.5f, 0}, {30, 1, 30}, true, false);
        solid("wall", {0, 1.5f, 0}, {0.5f, 3, 16}, true, false);
        solid("crate", {5, 0.5f, 5}, {1, 1, 1}, false, false);  // moves: not part of the mesh
        solid("zone", {-5, 1, -5}, {4, 2, 4}, true, true);      // a trigger: walked through
        GameObject* ball = e.CreateObject("ball");
        ball->transform.SetLocalPosition({8, 1, -8});
        ball->AddComponent<SphereCollider>()->SetStatic(true);
        GameObject* post = e.CreateObject("post");
        post->transform.SetLocalPosition({-8, 1, 8});
        auto* cap = post->AddComponent<CapsuleCollider>();
        cap->SetStatic(true);
        return ball;
    });
    const NavMeshGeometry g = NavMeshGeometry::FromStaticColliders(engine);
    // Two boxes; a sphere of 8 x 5 bands less its flat poles and equator; a capsule less its poles.
    EXPECT_EQ(g.TriangleCount(), 12 + 12 + (80 - 32) + (80 - 16));
    std::string error;
    const auto mesh = NavMesh::Build(g, NavMeshBuildSettings{}, &error);
    ASSERT_TRUE(mesh) << error;
    NavMeshHit hit;
    EXPECT_FALSE(mesh->SamplePosition({0, 0, 0}, 0.5f, hit));   // the wall is there
    EXPECT_TRUE(mesh->SamplePosition({5, 0, 5}, 0.2f, hit));    // the crate is not
    EXPECT_TRUE(mesh->SamplePosition({-5, 0, -5}, 0.2f, hit));  // nor the trigger zone
    EXPECT_FALSE(mesh->SamplePosition({-8, 0, 8}, 0.4f, hit));  // the capsule stands there
    EXPECT_EQ(NavMeshGeometry::FromStaticColliders(engine, 0).TriangleCount(), 0);
    Debug::SetConsoleEnabled(true);
}

}  // namespace
}  // namespace velmora
