// The walking waves.
#include "shooter/camera_animation.h"

#include <cmath>

#include "platform/core/engine.h"
#include "shooter/movement_controller.h"

namespace velmora {

// Advances one phase by the body's ground speed while it moves and derives both waves from it;
// otherwise the waves fade towards 0.
void CameraAnimation::Update() {
    const float dt = Clock().deltaTime;
    if (!(dt > 0)) return;
    const MovementController* body = movement.Get();
    if (body && body->moving) {
        const float speed = glm::length(Vec2{body->velocity.x, body->velocity.z});
        // Wraps at 4 pi because the half-rate sines need two turns of the phase to repeat;
        // wrapping at 2 pi would make them jump.
        phase = std::fmod(phase + speed * stepsPerMetre * 2 * 3.14159265f * dt, 4 * 3.14159265f);
        // One sideways sway per two steps, a dip at every step.
        positionAnim = {std::sin(phase * 0.5f), -std::fabs(std::sin(phase))};
        angleAnim = {std::sin(phase), std::sin(phase * 0.5f) * 0.5f, std::sin(phase * 0.5f)};
    } else {
        // Capped at 1 so that a long frame ends at 0 instead of overshooting.
        const float k = std::min(1.0f, settleSpeed * dt);
        positionAnim -= positionAnim * k;
        angleAnim -= angleAnim * k;
    }
}

}  // namespace velmora
