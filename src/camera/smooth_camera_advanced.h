// A stand-alone follow camera: it follows a target from behind and above, eases its position and
// rotation, and lets the player change its distance, height and pans through input bindings.
#pragma once

#include <vector>

#include "camera/camera_bumper.h"
#include "camera/camera_control11.h"
#include "camera/limited_number.h"
#include "platform/core/component.h"
#include "platform/core/math.h"

namespace velmora {

// One per scene, found or made on first use. Its class-wide accessors act on that instance.
class SmoothCameraAdvanced : public Component {
  public:
    enum class MovementType { Instant = 0, LinearInterpolation = 1, SphericalLinearInterpolation = 2 };

    // The single instance; cleared by ResetStatics for tests.
    static Ref<SmoothCameraAdvanced> instance;

    Ref<GameObject> ourCameraTransform;  // the camera's object, whose placement moves
    Ref<GameObject> target;              // what the camera follows
    Ref<CameraBumper> bumper;
    std::vector<CameraControl11> controls;  // applied in order, every frame
    Vec3 lookAtOffset{0, 0, 0};             // in the target's local space
    MovementType rotationType = MovementType::SphericalLinearInterpolation;
    MovementType translationType = MovementType::SphericalLinearInterpolation;
    LimitedFloat distance{3, 1, 10};
    LimitedFloat height{1, 1, 5};
    LimitedFloat panX{0, -1, 1};
    LimitedFloat panY{0, 0, 2};
    float damping = 5;           // position easing per second
    float rotationDamping = 10;  // rotation easing per second

    // The bindings a camera gets when it is placed in a scene: distance, height and vertical pan
    // on the scroll wheel (2, 1 and 0.5), sideways pan on the left and right arrows (-1 and 1).
    static std::vector<CameraControl11> DefaultControls();
    static void ResetStatics();

    // Class-wide access to the single instance (made on the main camera when there is none).
    static SmoothCameraAdvanced* Instance();
    static Transform* CameraTransform();
    static GameObject* Target();
    static void SetTarget(GameObject* newTarget);
    static CameraBumper* Bumper();
    static void SetBumper(CameraBumper* value);
    static std::vector<CameraControl11>& Controls();
    static void SetControls(std::vector<CameraControl11> value);
    static Vec3 LookAtOffset();
    static void SetLookAtOffset(Vec3 value);
    static MovementType RotationType();
    static void SetRotationType(MovementType value);
    static MovementType TranslationType();
    static void SetTranslationType(MovementType value);
    static LimitedFloat Distance();
    static void SetDistance(LimitedFloat value);
    static LimitedFloat Height();
    static void SetHeight(LimitedFloat value);
    static LimitedFloat PanX();
    static void SetPanX(LimitedFloat value);
    static LimitedFloat PanY();
    static void SetPanY(LimitedFloat value);
    static float Damping();
    static void SetDamping(float value);
    static float RotationDamping();
    static void SetRotationDamping(float value);
    // (panX, panY, 0) now.
    static Vec3 RuntimeOffset();
    // Follows `newTarget`: the camera becomes its child; a target with CameraTargetProps sizes the
    // offsets from its body's height h (look at h up, height h + 0.5, distance h + 1, pans 0).
    static void FocusOn(GameObject* newTarget);
    // For a target with CameraTargetProps: looks at its body's height again, sideways pan 0.
    static void ResetPosition();

    void Awake() override;
    void LateUpdate() override;

    // This camera's own versions of the operations above.
    Transform* OwnCameraTransform();
    void WriteTarget(GameObject* newTarget);
    void Focus(GameObject* newTarget);
    void Reset();
    // One frame: the bindings, then the move and the turn.
    void Step(float frameSeconds);

  private:
    LimitedFloat* Limited(TargetEnum which);
};

}  // namespace velmora
