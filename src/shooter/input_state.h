// The player's controls of this frame, read from the touch-controls layer (touch buttons by name,
// with the desktop keys beside them).
#pragma once

#include "platform/core/component.h"

namespace velmora {

// Read once per frame, in Update; the player's components read the fields. Make it the first
// component of the player's rig so that the others see this frame's controls.
class InputState : public Component {
  public:
    float moveX = 0, moveY = 0;  // "Horizontal" and "Vertical", -1..1 (right and forward positive)
    float lookX = 0, lookY = 0;  // "Mouse X" and "Mouse Y", this frame's deltas
    float scroll = 0;            // "Mouse ScrollWheel"
    bool fireHold = false;       // "Fire"
    bool firePress = false;
    bool zoomHold = false;  // "Aim"
    bool zoomPress = false;
    bool jumpPress = false;      // "Jump" or Space
    bool crouchPress = false;    // "Crouch" or C
    bool pronePress = false;     // "Prone" or Z
    bool sprintHold = false;     // "Sprint" or left shift
    bool leanLeftHold = false;   // "LeanLeft" or Q
    bool leanRightHold = false;  // "LeanRight" or E
    bool reloadPress = false;    // "Reload" or R
    bool grenadeHold = false;    // "Grenade" or G
    bool grenadePress = false;
    bool meleePress = false;         // "Melee" or left control
    bool usePress = false;           // "Use" or F
    bool toggleCameraPress = false;  // "ToggleCamera" or Tab: pressed this frame
    bool toggleCameraHold = false;
    bool nextWeaponPress = false;  // "NextWeapon"
    int selectWeaponPress = 0;     // 1..4 from the number keys ("Weapon1".."Weapon4"), else 0
    // Off while the player may not act (dead, or a panel is up): every field reads released.
    bool inputEnabled = true;

    void Update() override;
    // Reads the touch-controls layer now.
    void Read();
};

}  // namespace velmora
