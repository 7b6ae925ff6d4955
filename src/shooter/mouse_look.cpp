// Yaw, pitch and recoil.
#include "shooter/mouse_look.h"

#include "platform/core/engine.h"
#include "shooter/input_state.h"

namespace velmora {

// Turns look input and recoil into the view's rotation. Kick adds to separate offsets, which
// Update moves back to 0 while it builds the yaw and pitch rotations that LookRotation combines.
// Recoil never enters yaw or pitch themselves, so the view returns to where the player was aiming.
void MouseLook::Kick(float up, float side) {
    recoilY += up;
    recoilX += side;
}

Quat MouseLook::LookRotation() const {
    return baseRotation * yQuat * xQuat;
}

void MouseLook::Start() {
    if (const GameObject* body = playerObj.Get()) yaw = body->transform.eulerAngles().y;
    yQuat = AngleAxis(yaw, kUp);
}

void MouseLook::Update() {
    const float dt = Clock().deltaTime;
    if (!(dt > 0)) return;  // a paused game keeps its view
    const InputState* in = input.Get();
    horizontalDelta = in ? in->lookX * sensitivity : 0;
    yaw = Mathf::Repeat(yaw + horizontalDelta, 360.0f);
    if (in) pitch = Mathf::Clamp(pitch + in->lookY * sensitivity, minimumPitch, maximumPitch);
    recoilX = Mathf::MoveTowards(recoilX, 0, recoilRecovery * dt);
    recoilY = Mathf::MoveTowards(recoilY, 0, recoilRecovery * dt);

    yQuat = AngleAxis(yaw + recoilX, kUp);
    // Clamped again with the recoil added: pitch 84 with a 3 degree kick gives 85, not 87.
    xQuat = AngleAxis(-Mathf::Clamp(pitch + recoilY, minimumPitch, maximumPitch), kRight);
    if (!thirdPerson) transform().SetRotation(LookRotation());
    // The body takes the yaw without recoilX, so a kick does not turn the player.
    if (GameObject* body = playerObj.Get(); body && !idleOrbit)
        body->transform.SetRotation(AngleAxis(yaw, kUp));
}

}  // namespace velmora
