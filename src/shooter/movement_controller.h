// The player's body: a capsule moved kinematically by sweeps against the world, with walking,
// sprinting, jumping and falling, crouching, lying prone and leaning around corners.
#pragma once

#include <cstdint>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/physics/collider.h"
#include "platform/physics/raycast_hit.h"
#include "shooter/masks.h"

namespace velmora {

class InputState;
class PlayerController;
class PhysicsWorld;

// The player's object is the centre of its capsule. Its yaw (set by the mouse look) is the
// direction of "forward"; moves slide along walls and never pass through them.
class MovementController : public Component {
  public:
    // Speeds in metres per second.
    float walkSpeed = 4.0f;
    float sprintSpeed = 6.5f;
    float crouchSpeed = 2.0f;
    float proneSpeed = 1.0f;
    float zoomSpeedFactor = 0.6f;  // while aiming through the sights
    float acceleration = 40;       // m/s^2 on the ground
    float airAcceleration = 6;     // m/s^2 of steering while in the air
    float jumpSpeed = 5.5f;        // m/s upwards at take-off: a jump of about 0.75 m
    float gravity = 20;            // m/s^2
    float slopeLimit = 50;         // degrees: steeper ground is a wall
    // Capsule heights in metres, caps included.
    float standingHeight = 2.0f;
    float crouchHeight = 1.2f;
    float proneHeight = 0.8f;
    float eyeBelowTop = 0.2f;  // the eyes sit this far below the top of the capsule
    // Falls longer than this many metres hurt: fallDamage hit points per metre beyond it.
    float fallDamageHeight = 6;
    float fallDamage = 12;
    float leanDistance = 0.55f;  // metres sideways at full lean
    float leanSpeed = 4;         // lean amount per second
    uint32_t collisionMask = Masks::kPlayerBody;

    Ref<CapsuleCollider> capsule;  // on the player's object; found on creation
    Ref<GameObject> leanObj;       // the lean point: the head while leaning; a child of the player
    Ref<Collider> leanCol;         // the lean point's collider (a sphere on the Player layer)
    Ref<GameObject> mainObj;       // the player rig: the player's parent on creation

    // State, written every frame.
    Vec3 velocity{0, 0, 0};
    float inputX = 0, inputY = 0;  // the move input, side and forward, -1..1
    bool grounded = false;
    bool jumping = false;  // from a jump's take-off to the landing
    bool moving = false;   // walking, running or crawling on the ground
    bool sprintActive = false;
    bool crouched = false;
    bool prone = false;
    bool swimming = false;  // the city has no water deep enough; kept for the view rig
    // Metres fallen since the highest point of the current time in the air; 0 on the ground.
    float fallingDistance = 0;
    float leanAmt = 0;                  // -1 (left) .. 1 (right)
    float leanPos = 0;                  // metres sideways of the lean point, signed like leanAmt
    float headHeightSmoothTime = 0.1f;  // seconds the view takes to follow a change of stance
    float targetHeadHeight = 0.8f;      // metres of the eyes above the player's position
    // Seconds of game time at which the player last let go of a carried object.
    float dropTime = -10;

    Ref<InputState> input;
    Ref<PlayerController> player;

    void Awake() override;
    void Update() override;

    float CapsuleHeight() const;
    float CapsuleRadius() const;
    // Moves the body by `displacement`, sliding along what it meets. Returns the distance moved.
    float Move(Vec3 displacement);
    // Takes a stance: standing (both false), crouching or lying prone. Rising needs head room;
    // without room to stand, a prone player crouches instead. Returns whether the stance changed.
    bool SetStance(bool crouch, bool lieProne);
    // True when the capsule could grow to `height` metres where it stands.
    bool HasHeadRoom(float height) const;

  private:
    // Moves the body `dt` seconds towards `wish` (the wanted velocity), under gravity, onto the
    // ground; `jump` is a press of the jump button.
    void Step(float dt, Vec3 wish, bool jump);
    bool ProbeGround(float& distance, Vec3& normal) const;
    void ResizeCapsule(float height);
    void UpdateLean(float dt, bool leanLeft, bool leanRight);
    // Sweeps the body's capsule, its radius less `inset` (a thinner capsule slips past the walls it
    // stands beside, so that a sweep down finds only the ground).
    bool SweepCapsule(Vec3 centre, Vec3 direction, float distance, RaycastHit& hit, float inset = 0) const;
    PhysicsWorld* World() const;

    float airborneTopY_ = 0;
};

}  // namespace velmora
