// The player's kinematic body: input to velocity, sweeps that slide along walls, stances and lean.
#include "shooter/movement_controller.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/physics/physics_world.h"
#include "shooter/input_state.h"
#include "shooter/player_controller.h"

namespace velmora {
namespace {

// The gap kept between the capsule and the world, so that every sweep starts clear of it.
constexpr float kSkin = 0.02f;
// How far below the capsule the ground is looked for while standing on it (keeps the body on
// the ground down slopes and small steps).
constexpr float kGroundSnap = 0.08f;
// The longest stretch of time the body is moved in at once, in seconds.
constexpr float kLongestStep = 0.05f;

}  // namespace

void MovementController::Awake() {
    if (!capsule) capsule = GetComponent<CapsuleCollider>();
    if (!input) input = GetComponent<InputState>();
    if (!player) player = GetComponent<PlayerController>();
    if (!mainObj)
        if (Transform* parent = transform().parent()) mainObj = &parent->gameObject();
    if (CapsuleCollider* c = capsule.Get()) c->SetHeight(standingHeight);
    targetHeadHeight = CapsuleHeight() * 0.5f - eyeBelowTop;
    airborneTopY_ = transform().position().y;
}

PhysicsWorld* MovementController::World() const {
    return GetEngine().Get<PhysicsWorld>();
}

float MovementController::CapsuleHeight() const {
    const CapsuleCollider* c = capsule.Get();
    return c ? c->WorldShape().height : standingHeight;
}

float MovementController::CapsuleRadius() const {
    const CapsuleCollider* c = capsule.Get();
    return c ? c->WorldShape().radius : 0.4f;
}

bool MovementController::SweepCapsule(Vec3 centre, Vec3 direction, float distance, RaycastHit& hit,
                                      float inset) const {
    PhysicsWorld* world = World();
    if (!world) return false;
    const float r = CapsuleRadius();
    const float half = std::max(0.0f, CapsuleHeight() * 0.5f - r);  // the caps' centres stay put
    QueryOptions options;
    options.ignore = capsule.Get();
    return world->CapsuleCast(centre - kUp * half, centre + kUp * half, r - inset, direction, distance,
                              collisionMask, hit, options);
}

float MovementController::Move(Vec3 displacement) {
    Vec3 position = transform().position();
    Vec3 remaining = displacement;
    float moved = 0;
    for (int pass = 0; pass < 4; ++pass) {
        const float distance = glm::length(remaining);
        if (distance < 1e-5f) break;
        const Vec3 direction = remaining / distance;
        RaycastHit hit;
        if (!SweepCapsule(position, direction, distance + kSkin, hit)) {
            position += remaining;
            moved += distance;
            break;
        }
        // Closer than the skin (a sweep along a wall can creep), the body steps back out to it.
        const float travel = std::clamp(hit.distance - kSkin, -kSkin, distance);
        position += direction * travel;
        moved += std::max(travel, 0.0f);
        Vec3 normal = hit.normal;
        if (glm::dot(normal, direction) > 0) normal = -normal;
        // Slide: keep only the part of the rest of the move, and of the velocity, along the surface.
        remaining = direction * (distance - travel);
        remaining -= normal * glm::dot(remaining, normal);
        if (const float into = glm::dot(velocity, normal); into < 0) velocity -= normal * into;
    }
    transform().SetPosition(position);
    return moved;
}

bool MovementController::ProbeGround(float& distance, Vec3& normal) const {
    const float reach = kSkin + (grounded ? kGroundSnap : 0.01f);
    RaycastHit hit;
    if (SweepCapsule(transform().position(), -kUp, reach + 2 * kSkin, hit, kSkin)) {
        distance = hit.distance - kSkin;  // the thinner capsule's foot is a skin higher
        normal = glm::dot(hit.normal, kUp) < 0 ? -hit.normal : hit.normal;
        return true;
    }
    // A body that sank into the ground (placed there by the scene) is lifted out of it: sweeps
    // that start inside a collider pass through it.
    PhysicsWorld* world = World();
    const float half = CapsuleHeight() * 0.5f;
    QueryOptions options;
    options.ignore = capsule.Get();
    if (world && world->Raycast(transform().position(), -kUp, half + reach, collisionMask, hit, options) &&
        hit.distance < half + kSkin) {
        distance = hit.distance - half;  // negative: the depth to lift by, less the skin
        normal = hit.normal;
        return true;
    }
    return false;
}

bool MovementController::HasHeadRoom(float height) const {
    const float growth = height - CapsuleHeight();
    if (growth <= 0) return true;
    RaycastHit hit;
    return !SweepCapsule(transform().position(), kUp, growth + 2 * kSkin, hit, kSkin);
}

void MovementController::ResizeCapsule(float height) {
    CapsuleCollider* c = capsule.Get();
    if (!c) return;
    const float old = CapsuleHeight();
    c->SetHeight(height);
    // On the ground the feet stay where they are; in the air the body shrinks about its centre.
    if (grounded) transform().SetPosition(transform().position() + kUp * ((CapsuleHeight() - old) * 0.5f));
}

bool MovementController::SetStance(bool crouch, bool lieProne) {
    float height = lieProne ? proneHeight : crouch ? crouchHeight : standingHeight;
    if (!HasHeadRoom(height)) {
        if (lieProne || crouch || !HasHeadRoom(crouchHeight)) return false;
        crouch = true;  // no room to stand: crouch at least
        height = crouchHeight;
    }
    const bool changed = crouch != crouched || lieProne != prone;
    crouched = crouch && !lieProne;
    prone = lieProne;
    if (std::fabs(height - CapsuleHeight()) > 1e-4f) ResizeCapsule(height);
    return changed;
}

void MovementController::UpdateLean(float dt, bool leanLeft, bool leanRight) {
    const bool mayLean = grounded && !sprintActive && !prone;
    const float wanted = mayLean ? static_cast<float>(leanRight) - static_cast<float>(leanLeft) : 0.0f;
    leanAmt = Mathf::MoveTowards(leanAmt, wanted, leanSpeed * dt);
    float reach = leanDistance;
    if (PhysicsWorld* world = World(); world && std::fabs(leanAmt) > 1e-3f) {
        // The head stops short of a wall beside it.
        const Vec3 head = transform().position() + kUp * targetHeadHeight;
        const Vec3 side = transform().right() * (leanAmt > 0 ? 1.0f : -1.0f);
        RaycastHit hit;
        QueryOptions options;
        options.ignore = capsule.Get();
        if (world->SphereCast(head, 0.2f, side, leanDistance, collisionMask, hit, options))
            reach = std::max(0.0f, hit.distance - 0.05f);
    }
    leanPos = std::clamp(leanAmt * leanDistance, -reach, reach);
    if (GameObject* lean = leanObj.Get())
        lean->transform.SetLocalPosition(Vec3{leanPos, targetHeadHeight, 0});
}

void MovementController::Step(float dt, Vec3 wish, bool jump) {
    PlayerController* body = player.Get();
    Vec2 horizontal{velocity.x, velocity.z};
    const Vec2 target{wish.x, wish.z};
    const float accel = (grounded ? acceleration : airAcceleration) * dt;
    const Vec2 delta = target - horizontal;
    horizontal = glm::length(delta) <= accel ? target : horizontal + glm::normalize(delta) * accel;
    velocity.x = horizontal.x;
    velocity.z = horizontal.y;

    if (jump && grounded) {
        if (crouched || prone) {
            SetStance(false, false);  // jump is the quick way up from a low stance
        } else {
            velocity.y = jumpSpeed;
            jumping = true;
            grounded = false;
        }
    }
    if (!grounded) velocity.y -= gravity * dt;

    Move(velocity * dt);

    const bool wasGrounded = grounded;
    float groundDistance = 0;
    Vec3 groundNormal{0, 1, 0};
    const bool ground = velocity.y <= 0 && ProbeGround(groundDistance, groundNormal) &&
                        groundNormal.y >= std::cos(slopeLimit * Mathf::Deg2Rad);
    if (ground) {
        transform().SetPosition(transform().position() - kUp * (groundDistance - kSkin));
        grounded = true;
        velocity.y = 0;
    } else {
        grounded = false;
    }

    const float y = transform().position().y;
    if (grounded) {
        if (!wasGrounded) {
            // The landing: the whole drop from the highest point counts, this step's part included.
            fallingDistance = std::max(0.0f, airborneTopY_ - y);
            jumping = false;
            if (body && fallingDistance > fallDamageHeight)
                body->ApplyDamage((fallingDistance - fallDamageHeight) * fallDamage);
        }
        fallingDistance = 0;
        airborneTopY_ = y;
    } else {
        airborneTopY_ = std::max(airborneTopY_, y);
        fallingDistance = std::max(0.0f, airborneTopY_ - y);
    }
}

void MovementController::Update() {
    const float dt = Clock().deltaTime;
    if (!(dt > 0)) return;
    InputState* in = input.Get();
    PlayerController* body = player.Get();
    const bool alive = !body || !body->dead;
    const bool act = in && alive;

    inputX = act ? in->moveX : 0;
    inputY = act ? in->moveY : 0;
    if (act && in->crouchPress) SetStance(!crouched || prone, false);
    if (act && in->pronePress) SetStance(false, !prone);

    const bool zoomed = body && body->zoomed;
    const bool wantsSprint = act && in->sprintHold && inputY > 0.1f && grounded && !zoomed;
    if (wantsSprint && (crouched || prone)) SetStance(false, false);  // sprinting stands the player up
    sprintActive = wantsSprint && !crouched && !prone;

    float speed = prone ? proneSpeed : crouched ? crouchSpeed : sprintActive ? sprintSpeed : walkSpeed;
    if (zoomed) speed *= zoomSpeedFactor;
    Vec3 forward = transform().forward();
    forward.y = 0;
    forward = glm::length(forward) > 1e-4f ? glm::normalize(forward) : kForward;
    const Vec3 right = glm::cross(kUp, forward);
    Vec3 wish = right * inputX + forward * inputY;
    if (glm::length(wish) > 1) wish = glm::normalize(wish);
    wish *= speed;

    // A long frame (a slow device's hitch; the first of a mission) is moved in steps no longer than
    // kLongestStep: in one step of a third of a second, a fall from feet on the ground sinks the
    // body more than its height, deeper than the ground probe can lift it from.
    const int steps = std::max(1, static_cast<int>(std::ceil(dt / kLongestStep - 1e-3f)));
    for (int i = 0; i < steps; ++i) Step(dt / steps, wish, i == 0 && act && in->jumpPress);

    moving = grounded && glm::length(Vec2{velocity.x, velocity.z}) > 0.1f && (inputX != 0 || inputY != 0);
    targetHeadHeight = CapsuleHeight() * 0.5f - eyeBelowTop;
    UpdateLean(dt, act && in->leanLeftHold, act && in->leanRightHold);
}

}  // namespace velmora
