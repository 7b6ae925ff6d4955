// The weapon's trailing sway.
#include "shooter/weapon_sway.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "shooter/input_state.h"

namespace velmora {

// Eases the weapon's offset and turn towards a target set against the look input, so that they
// return to zero once the look stops.
void WeaponSway::Update() {
    const float dt = Clock().deltaTime;
    if (!(dt > 0)) return;
    const InputState* in = input.Get();
    const float lx = in ? in->lookX : 0, ly = in ? in->lookY : 0;
    // The share of the gap closed this frame: 0.08 at 0.01 s with smoothing 8. The cap at 1
    // prevents overshoot in long frames.
    const float k = std::min(1.0f, smoothing * dt);
    localSide += (std::clamp(-lx * swayAmount, -maxSway, maxSway) - localSide) * k;
    localRaise += (std::clamp(-ly * swayAmount, -maxSway, maxSway) - localRaise) * k;
    const Vec2 wanted =
        glm::clamp(Vec2{ly, -lx} * swayDegrees, Vec2{-4 * swayDegrees}, Vec2{4 * swayDegrees});
    swayAngles += (wanted - swayAngles) * k;
}

Quat WeaponSway::SwayRotation() const {
    return Euler(swayAngles.x, swayAngles.y, 0);
}

}  // namespace velmora
