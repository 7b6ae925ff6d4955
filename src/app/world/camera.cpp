// Reading the main camera and making its matrices.
#include "app/world/camera.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "camera/camera_control.h"
#include "shooter/mouse_look.h"
#include "shooter/sights_and_bob.h"

namespace velmora::app {

// Inverts the camera's placement to bring the world into the camera's space, then flips Z. With
// the camera at the origin and unrotated, a point at (0, 0, 5) becomes (0, 0, -5). The flip is a
// mirroring, so triangles change their winding on the way to the screen, which any culling set-up
// has to allow for.
Mat4 WorldCamera::ViewMatrix() const {
    const Mat4 cameraToWorld = glm::translate(Mat4(1), position) * glm::mat4_cast(rotation);
    return glm::scale(Mat4(1), Vec3{1, 1, -1}) * glm::inverse(cameraToWorld);
}

Mat4 WorldCamera::ProjectionMatrix(float aspect, float nearPlane, float farPlane) const {
    float fov = glm::radians(std::clamp(fieldOfView, 1.0f, 170.0f));
    // The field of view is the vertical one of a 16:9 screen: a wider screen sees more at the
    // sides, a squarer one (a tablet) keeps the same width of view and sees more above and below.
    constexpr float kWidest = 16.0f / 9.0f;
    // Widening goes through the tangent because the width of view is proportional to it, not to
    // the angle. At 4:3, 65 degrees give tan(32.5) = 0.637, times 1.333 = 0.849, so the vertical
    // angle becomes about 80.7 degrees.
    if (aspect > 0 && aspect < kWidest) fov = 2 * std::atan(std::tan(fov / 2) * kWidest / aspect);
    // Limited once more, since a very narrow viewport can push the widened angle towards 180
    // degrees, where the tangent runs away.
    return glm::perspective(std::min(fov, glm::radians(170.0f)), aspect, nearPlane, farPlane);
}

std::optional<Vec2> WorldCamera::Project(Vec3 world, Vec2 size) const {
    const glm::vec4 clip =
        ProjectionMatrix(size.x / size.y, 0.05f, 1000.0f) * ViewMatrix() * glm::vec4(world, 1);
    // For this projection w is the distance in front of the camera, so zero or less cannot be
    // divided by sensibly. Points off to the sides still pass and land outside the viewport's
    // bounds.
    if (clip.w <= 0) return std::nullopt;
    const Vec2 ndc = Vec2{clip.x, clip.y} / clip.w;
    // Y is turned over because pixels count downwards: in 1920 by 1080, (0.5, 0.5) lands at (1440,
    // 270).
    return Vec2{(ndc.x * 0.5f + 0.5f) * size.x, (0.5f - ndc.y * 0.5f) * size.y};
}

std::optional<WorldCamera> CameraReader::Read(const Engine& engine) {
    GameObject* camera = camera_.Get();
    // The cached camera is used only while it is alive, active and still tagged. Otherwise the rig
    // and the look are looked up again with it, and the sights are dropped so that they are
    // searched for too.
    if (!camera || !camera->activeInHierarchy() || camera->tag != "MainCamera") {
        camera = engine.FindWithTag("MainCamera");
        camera_ = camera;
        rig_ = camera ? camera->GetComponent<CameraControl>() : nullptr;
        look_ = camera && camera->transform.parent()
                    ? camera->transform.parent()->gameObject().GetComponent<MouseLook>()
                    : nullptr;
        sights_ = nullptr;
    }
    if (!camera) return std::nullopt;
    SightsAndBob* sights = sights_.Get();
    if (!sights || !sights->gameObject().activeInHierarchy()) {
        sights = engine.FindObjectOfType<SightsAndBob>();
        sights_ = sights;
    }

    WorldCamera view;
    view.position = camera->transform.position();
    view.rotation = camera->transform.rotation();
    // Without sights the default of 65 degrees stays.
    if (sights) view.fieldOfView = sights->fieldOfView;
    if (const CameraControl* rig = rig_.Get())
        view.thirdPerson = rig->thirdPersonActive;
    else if (const MouseLook* look = look_.Get())
        view.thirdPerson = look->thirdPerson;
    return view;
}

}  // namespace velmora::app
