// The follow camera.
#include "camera/smooth_camera_advanced.h"

#include <cmath>

#include "camera/camera_target_props.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/process_statics.h"

namespace velmora {
namespace {

// The blend of two positions as vectors about the world origin: their directions turn into each
// other while their lengths blend linearly.
Vec3 SlerpVector(Vec3 from, Vec3 to, float t) {
    const float a = glm::length(from), b = glm::length(to);
    // A zero-length vector has no direction to turn, and dividing by its length would fail, so
    // this case blends in a straight line.
    if (a < 1e-6f || b < 1e-6f) return from + (to - from) * t;
    const Vec3 u = from / a, v = to / b;
    const float cosine = glm::clamp(glm::dot(u, v), -1.0f, 1.0f);
    const float angle = std::acos(cosine);
    const float length = a + (b - a) * t;
    // Nearly parallel directions give a cross product too short to serve as an axis, so the
    // directions are blended and normalized instead.
    if (angle < 1e-5f) return glm::normalize(u + (v - u) * t) * length;
    Vec3 axis = glm::cross(u, v);
    if (glm::length(axis) < 1e-6f) {  // opposite directions: turn about any axis across them
        axis = glm::cross(u, std::fabs(u.y) < 0.99f ? kUp : kRight);
    }
    // From (2, 0, 0) to (0, 0, 4) with t 0.5, the direction turns 45 of the 90 degrees and the
    // length becomes 3.
    const Quat turn = glm::angleAxis(angle * t, glm::normalize(axis));
    return (turn * u) * length;
}

Quat Blend(SmoothCameraAdvanced::MovementType type, Quat from, Quat to, float t) {
    switch (type) {
        case SmoothCameraAdvanced::MovementType::Instant:
            return to;
        case SmoothCameraAdvanced::MovementType::LinearInterpolation: {
            // A quaternion and its negative are the same rotation; flipping one when the dot
            // product is negative makes the blend take the shorter way round.
            if (glm::dot(from, to) < 0) to = -to;
            return glm::normalize(from * (1 - t) + to * t);
        }
        case SmoothCameraAdvanced::MovementType::SphericalLinearInterpolation:
        default:
            return glm::slerp(from, to, t);
    }
}

}  // namespace

Ref<SmoothCameraAdvanced> SmoothCameraAdvanced::instance;

// One wheel movement drives distance, height and vertical pan together in the ratio 2 : 1 : 0.5,
// until a limit stops one of them. The arrow keys pan sideways at one unit per second.
std::vector<CameraControl11> SmoothCameraAdvanced::DefaultControls() {
    return {CameraControl11(TargetEnum::Distance, MouseCodeEnum::ScrollWheel, 2),
            CameraControl11(TargetEnum::Height, MouseCodeEnum::ScrollWheel, 1),
            CameraControl11(TargetEnum::PanY, MouseCodeEnum::ScrollWheel, 0.5f),
            CameraControl11(TargetEnum::PanX, std::string("LeftArrow"), -1),
            CameraControl11(TargetEnum::PanX, std::string("RightArrow"), 1)};
}

// Clears the shared reference, so the next Instance call searches again.
void SmoothCameraAdvanced::ResetStatics() {
    instance = nullptr;
}
// The constant exists only so that its initialiser registers the reset during static
// initialisation; its value is not read here.
[[maybe_unused]] const bool kStaticsRegistered =
    ProcessStatics::Register("SmoothCameraAdvanced", &SmoothCameraAdvanced::ResetStatics);

// Returns the cached component while it lives, then searches the engine, then adds one to the
// object tagged "MainCamera". The result is null when there is no engine, or when neither search
// finds anything.
SmoothCameraAdvanced* SmoothCameraAdvanced::Instance() {
    if (SmoothCameraAdvanced* live = instance.Get()) return live;
    Engine* engine = Engine::Current();
    if (!engine) return nullptr;
    SmoothCameraAdvanced* found = engine->FindObjectOfType<SmoothCameraAdvanced>();
    if (!found)
        if (GameObject* main = engine->FindWithTag("MainCamera"))
            found = main->AddComponent<SmoothCameraAdvanced>();
    instance = found;
    return found;
}

// The class-wide accessors: each reaches the instance, and a missing one stops the operation.
namespace {
// Because this goes through Instance, even a plain getter below can add the component to the main
// camera.
SmoothCameraAdvanced& Live() {
    SmoothCameraAdvanced* live = SmoothCameraAdvanced::Instance();
    if (!live) ThrowMissingReference(typeid(SmoothCameraAdvanced));
    return *live;
}
}  // namespace

Transform* SmoothCameraAdvanced::CameraTransform() {
    return Live().OwnCameraTransform();
}
GameObject* SmoothCameraAdvanced::Target() {
    return Live().target.Get();
}
// Swaps only the target and the bumper's ignored entry; FocusOn also parents the camera and sizes
// the offsets.
void SmoothCameraAdvanced::SetTarget(GameObject* newTarget) {
    Live().WriteTarget(newTarget);
}
CameraBumper* SmoothCameraAdvanced::Bumper() {
    return Live().bumper.Get();
}
void SmoothCameraAdvanced::SetBumper(CameraBumper* value) {
    Live().bumper = value;
}
// Hands out the live list, so edits to it take effect at the next Step.
std::vector<CameraControl11>& SmoothCameraAdvanced::Controls() {
    return Live().controls;
}
void SmoothCameraAdvanced::SetControls(std::vector<CameraControl11> value) {
    Live().controls = std::move(value);
}
Vec3 SmoothCameraAdvanced::LookAtOffset() {
    return Live().lookAtOffset;
}
void SmoothCameraAdvanced::SetLookAtOffset(Vec3 value) {
    Live().lookAtOffset = value;
}
SmoothCameraAdvanced::MovementType SmoothCameraAdvanced::RotationType() {
    return Live().rotationType;
}
void SmoothCameraAdvanced::SetRotationType(MovementType value) {
    Live().rotationType = value;
}
SmoothCameraAdvanced::MovementType SmoothCameraAdvanced::TranslationType() {
    return Live().translationType;
}
void SmoothCameraAdvanced::SetTranslationType(MovementType value) {
    Live().translationType = value;
}
// Returns a copy, limits included; a changed value has to go back through SetDistance, which
// replaces the limits as well.
LimitedFloat SmoothCameraAdvanced::Distance() {
    return Live().distance;
}
void SmoothCameraAdvanced::SetDistance(LimitedFloat value) {
    Live().distance = value;
}
LimitedFloat SmoothCameraAdvanced::Height() {
    return Live().height;
}
void SmoothCameraAdvanced::SetHeight(LimitedFloat value) {
    Live().height = value;
}
LimitedFloat SmoothCameraAdvanced::PanX() {
    return Live().panX;
}
void SmoothCameraAdvanced::SetPanX(LimitedFloat value) {
    Live().panX = value;
}
LimitedFloat SmoothCameraAdvanced::PanY() {
    return Live().panY;
}
void SmoothCameraAdvanced::SetPanY(LimitedFloat value) {
    Live().panY = value;
}
float SmoothCameraAdvanced::Damping() {
    return Live().damping;
}
void SmoothCameraAdvanced::SetDamping(float value) {
    Live().damping = value;
}
float SmoothCameraAdvanced::RotationDamping() {
    return Live().rotationDamping;
}
void SmoothCameraAdvanced::SetRotationDamping(float value) {
    Live().rotationDamping = value;
}
Vec3 SmoothCameraAdvanced::RuntimeOffset() {
    const SmoothCameraAdvanced& live = Live();
    return {live.panX.current, live.panY.current, 0};
}
void SmoothCameraAdvanced::FocusOn(GameObject* newTarget) {
    Live().Focus(newTarget);
}
void SmoothCameraAdvanced::ResetPosition() {
    Live().Reset();
}

// The first component to wake keeps the shared reference. A target already set goes through Focus,
// so it gets the same parenting and sizing as one set later.
void SmoothCameraAdvanced::Awake() {
    if (!instance) instance = this;
    if (target) Focus(target.Get());
}

// The first call settles on this component's own object and, if a bumper is set, adds it to the
// ignored objects; later calls return the same transform.
Transform* SmoothCameraAdvanced::OwnCameraTransform() {
    if (!ourCameraTransform) {
        ourCameraTransform = &gameObject();
        if (CameraBumper* b = bumper.Get()) b->AddIgnored(&gameObject());
    }
    return &ourCameraTransform->transform;
}

// The old target leaves the ignored list before the field is overwritten, since the field is the
// only record of it here. Passing the current target again, as Awake does through Focus, removes
// it and adds it back.
void SmoothCameraAdvanced::WriteTarget(GameObject* newTarget) {
    CameraBumper* b = bumper.Get();
    if (b && target) b->RemoveIgnored(target.Get());
    target = newTarget;
    if (b && newTarget) b->AddIgnored(newTarget);
}

// Null clears the target and stops there, leaving the camera's parent and offsets as they were. A
// target without CameraTargetProps is parented to but keeps the current offsets.
void SmoothCameraAdvanced::Focus(GameObject* newTarget) {
    WriteTarget(newTarget);
    if (!newTarget) return;
    OwnCameraTransform()->SetParent(&newTarget->transform);
    if (const auto* props = newTarget->GetComponent<CameraTargetProps>()) {
        const float h = props->RendererBounds().size().y;
        // A body 1.8 high gives a look point 1.8 above its origin, height 2.3 and distance 2.8,
        // the last two subject to their own limits.
        lookAtOffset = kUp * h;
        height.SetCurrent(h + 0.5f);
        distance.SetCurrent(h + 1);
        panY.SetCurrent(0);
        panX.SetCurrent(0);
    }
}

// Measures the body again for the look point and centres the sideways pan; height, distance and
// vertical pan keep their values.
void SmoothCameraAdvanced::Reset() {
    const GameObject* t = target.Get();
    const auto* props = t ? t->GetComponent<CameraTargetProps>() : nullptr;
    if (!props) {
        Debug::LogWarning("SmoothCameraAdvanced: ResetPosition needs a target with CameraTargetProps");
        return;
    }
    lookAtOffset = kUp * props->RendererBounds().size().y;
    panX.SetCurrent(0);
}

// Points at the member itself so that Step can write through it. Pivot has no number, and its null
// makes Step drop the change.
LimitedFloat* SmoothCameraAdvanced::Limited(TargetEnum which) {
    switch (which) {
        case TargetEnum::Height:
            return &height;
        case TargetEnum::Distance:
            return &distance;
        case TargetEnum::PanX:
            return &panX;
        case TargetEnum::PanY:
            return &panY;
        case TargetEnum::Pivot:
            return nullptr;
    }
    return nullptr;
}

void SmoothCameraAdvanced::LateUpdate() {
    Step(Clock().deltaTime);
}

void SmoothCameraAdvanced::Step(float frameSeconds) {
    const Input& input = GetEngine().input;
    // Runs before the target check, so zoom and pan respond even with nothing to follow. Bindings
    // that share a number add up in list order.
    for (const CameraControl11& binding : controls) {
        const float v = binding.Value(input, frameSeconds);
        if (v == 0) continue;
        // The + operator clamps, which keeps each number within its limits.
        if (LimitedFloat* number = Limited(binding.target)) *number = *number + v;
    }

    const GameObject* followed = target.Get();
    if (!followed) return;
    const Transform& t = followed->transform;
    Transform& camera = *OwnCameraTransform();
    // The point is in the target's local space, where negative z lies behind it, so the camera
    // swings round as the target turns.
    Vec3 wanted = t.TransformPoint(Vec3{panX.current, height.current, -distance.current});
    if (wanted == camera.position()) return;
    // With damping 5, a 0.02 s frame covers 0.1 of the remaining way; a 0.5 s frame would give
    // 2.5, and the clamp to 1 stops it overshooting.
    const float blend = Mathf::Clamp01(frameSeconds * damping);
    // The bumper changes the goal before smoothing, so the interpolating modes ease towards the
    // adjusted point.
    if (CameraBumper* b = bumper.Get()) wanted = b->Adjust(t, camera, wanted, blend);

    Vec3 position = camera.position();
    switch (translationType) {
        case MovementType::Instant:
            position = wanted;
            break;
        case MovementType::LinearInterpolation:
            position = position + (wanted - position) * blend;
            break;
        case MovementType::SphericalLinearInterpolation:
            position = SlerpVector(position, wanted, blend);
            break;
    }
    camera.SetPosition(position);

    // The sideways pan moves the camera and the look point alike, sliding the view, while panY
    // moves only the look point and so tilts it.
    const Vec3 lookAt = t.TransformPoint(lookAtOffset + Vec3{panX.current, panY.current, 0});
    // Aims from the position just computed, so the view matches where the camera now stands; using
    // the target's up makes the camera roll with it.
    const Quat desired = velmora::LookRotation(lookAt - position, t.up());
    // Rotation has its own mode and damping, so the camera can turn faster or slower than it
    // moves.
    camera.SetRotation(
        Blend(rotationType, camera.rotation(), desired, Mathf::Clamp01(frameSeconds * rotationDamping)));
}

}  // namespace velmora
