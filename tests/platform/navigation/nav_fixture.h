// A small walled yard for the navigation tests, built once per test binary.
//
//   30 x 30 m of ground at y = 0, centred on the origin; a wall 0.5 m thick and 3 m high along Z
//   from z = -8 to z = 8 at x = 0; a 6 m pillar with a 3 x 3 m walkable top at (10, 0, 10), out of
//   reach; a 0.3 m step (climbable) at (-10, 0, -10).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/navigation/navigation_system.h"
#include "platform/navigation/navmesh.h"
#include "platform/navigation/navmesh_agent.h"

namespace velmora::testing {

inline NavMeshGeometry YardGeometry() {
    NavMeshGeometry g;
    g.AddBox({0, -0.5f, 0}, {30, 1, 30});
    g.AddBox({0, 1.5f, 0}, {0.5f, 3, 16});
    g.AddBox({10, 3, 10}, {3, 6, 3});
    g.AddBox({-10, 0.15f, -10}, {4, 0.3f, 4});
    return g;
}

inline std::shared_ptr<NavMesh> YardMesh() {
    static std::shared_ptr<NavMesh> mesh = [] {
        std::string error;
        auto built = NavMesh::Build(YardGeometry(), NavMeshBuildSettings{}, &error);
        EXPECT_TRUE(built) << error;
        return built;
    }();
    return mesh;
}

class NavFixture : public ::testing::Test {
  protected:
    NavFixture() {
        Debug::SetConsoleEnabled(false);
        nav = NavigationSystem::Install(engine);
        nav->SetNavMesh(YardMesh());
    }
    ~NavFixture() override { Debug::SetConsoleEnabled(true); }

    NavMeshAgent* Agent(const std::string& name, Vec3 position, float speed = 3.5f) {
        NavMeshAgent* made = nullptr;
        engine.Instantiate([&](Engine& e) {
            GameObject* o = e.CreateObject(name);
            o->transform.SetLocalPosition(position);
            made = o->AddComponent<NavMeshAgent>();
            made->speed = speed;
            return o;
        });
        return made;
    }

    // Steps frames of 1/60 s until `done` holds or `seconds` of frames have run; true when it held.
    template <class F>
    bool RunUntil(float seconds, F&& done) {
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
            engine.Frame(1.0f / 60);
            if (done()) return true;
        }
        return false;
    }
    void Run(float seconds) {
        RunUntil(seconds, [] { return false; });
    }

    Engine engine;
    std::shared_ptr<NavigationSystem> nav;
};

}  // namespace velmora::testing
