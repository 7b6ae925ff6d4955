// A small physics scene for the tests: an engine with a world and helpers that place colliders.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/physics/collider.h"
#include "platform/physics/layers.h"
#include "platform/physics/physics_world.h"

namespace velmora::testing {

class PhysicsFixture : public ::testing::Test {
  protected:
    PhysicsFixture() {
        Debug::SetConsoleEnabled(false);
        world = PhysicsWorld::Install(engine);
    }
    ~PhysicsFixture() override { Debug::SetConsoleEnabled(true); }

    // A collider of type T on a new object; `setup` sets its fields before it wakes, as a scene does.
    template <class T, class F>
    T* Make(const std::string& name, Vec3 position, int layer, F&& setup) {
        T* made = nullptr;
        engine.Instantiate([&](Engine& e) {
            GameObject* o = e.CreateObject(name);
            o->layer = layer;
            o->transform.SetLocalPosition(position);
            made = o->AddComponent<T>();
            setup(*made);
            return o;
        });
        return made;
    }

    BoxCollider* Box(const std::string& name, Vec3 position, Vec3 size = {1, 1, 1},
                     int layer = Layers::Default, bool isStatic = true) {
        return Make<BoxCollider>(name, position, layer, [&](BoxCollider& b) {
            b.SetSize(size);
            b.SetStatic(isStatic);
        });
    }

    SphereCollider* Sphere(const std::string& name, Vec3 position, float radius, int layer = Layers::Default,
                           bool isStatic = false) {
        return Make<SphereCollider>(name, position, layer, [&](SphereCollider& s) {
            s.SetRadius(radius);
            s.SetStatic(isStatic);
        });
    }

    Engine engine;
    std::shared_ptr<PhysicsWorld> world;
};

}  // namespace velmora::testing
