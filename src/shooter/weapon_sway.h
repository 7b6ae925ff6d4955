// The weapon's lag behind the view: it trails the look for a moment, which makes it feel held.
#pragma once

#include "platform/core/component.h"
#include "platform/core/math.h"

namespace velmora {

class InputState;

// On the weapon root. Off while the view is in third person; the view rig clears localRaise and
// localSide when it comes back to first person.
class WeaponSway : public Component {
  public:
    float swayAmount = 0.004f;  // metres per unit of look input
    float maxSway = 0.03f;      // metres
    float swayDegrees = 1.5f;   // degrees of turn per unit of look input, at most 4 x this
    float smoothing = 8;        // per second

    float localSide = 0, localRaise = 0;  // metres, in the view's axes
    Vec2 swayAngles{0, 0};                // degrees (pitch, yaw)

    Ref<InputState> input;

    void Update() override;
    // The turn the weapon lags by, to be applied after the view's rotation.
    Quat SwayRotation() const;
};

}  // namespace velmora
