// The view the world is drawn from: the engine's main camera (where it is, where it looks, its
// field of view) and the OpenGL matrices made from it.
#pragma once

#include <optional>

#include "platform/core/engine.h"
#include "platform/core/math.h"

namespace velmora {
class CameraControl;
class MouseLook;
class SightsAndBob;
}  // namespace velmora

namespace velmora::app {

struct WorldCamera {
    Vec3 position{0, 0, 0};
    Quat rotation{1, 0, 0, 0};
    float fieldOfView = 65;    // degrees, vertical
    bool thirdPerson = false;  // the view orbits the player instead of looking from its eyes

    // World (the engine's axes: Y up, +Z forward, +X right) to OpenGL's eye space, which looks
    // down -Z: the engine's forward becomes the eye's -Z, right stays right.
    Mat4 ViewMatrix() const;
    // The perspective for a viewport `aspect` wide per unit of height. [Limit: 0 < nearPlane < farPlane]
    Mat4 ProjectionMatrix(float aspect, float nearPlane, float farPlane) const;
    // Where a world point lands in a viewport of `size` pixels, from its top-left corner;
    // nothing when the point lies behind the camera.
    std::optional<Vec2> Project(Vec3 world, Vec2 size) const;
};

// Finds the running scene's camera each frame: the active object tagged "MainCamera", the field
// of view of the player's sights, and whether the view rig is in third person. Looks are cached
// and taken afresh once their objects are gone.
class CameraReader {
  public:
    // Nothing when the scene has no active main camera (the menus).
    std::optional<WorldCamera> Read(const Engine& engine);

  private:
    Ref<GameObject> camera_;
    Ref<SightsAndBob> sights_;
    Ref<CameraControl> rig_;
    Ref<MouseLook> look_;
};

}  // namespace velmora::app
