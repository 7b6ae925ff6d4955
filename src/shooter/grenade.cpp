// Grenade flight and blast.
#include "shooter/grenade.h"

#include <algorithm>
#include <map>

#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"
#include "platform/physics/physics_world.h"
#include "shooter/npc_damage.h"
#include "shooter/player_controller.h"

namespace velmora {
namespace {

// The blast's sound outlives the grenade: an object of its own at the blast, gone once it played.
class BlastSound final : public Component {
  public:
    // Explode sets this to the clip's length; left at 0, the object would be removed at its first
    // Update.
    float secondsLeft = 0;
    void Update() override {
        secondsLeft -= Clock().deltaTime;
        if (secondsLeft <= 0) GetEngine().Destroy(&gameObject());
    }
};

}  // namespace

void Grenade::Start() {
    thrownTime = static_cast<float>(Clock().time);
}

void Grenade::FixedUpdate() {
    if (exploded) return;
    // The small tolerance keeps rounding from leaving the time just short of the fuse's end and
    // delaying the blast by a step.
    if (Clock().time + 1e-4 >= thrownTime + fuseTime) {
        Explode();
        return;
    }
    // Only the motion is skipped: a resting grenade still passes the fuse check above and explodes
    // where it lies.
    if (resting) return;
    const float dt = Clock().deltaTime;
    velocity.y -= gravity * dt;
    Vec3 position = transform().position();
    PhysicsWorld* world = GetEngine().Get<PhysicsWorld>();
    const float distance = glm::length(velocity) * dt;
    // A gap is kept to what it touches: a sweep that starts touching a surface passes through it.
    constexpr float kGap = 0.01f;
    RaycastHit hit;
    if (world && distance > 0 &&
        world->SphereCast(position, size, velocity, distance + kGap, collisionMask, hit)) {
        // Stops a gap short of the surface. A hit nearer than the gap gives a negative step that
        // backs the grenade off: a hit at 0.004 m moves it by -0.006 m.
        position += glm::normalize(velocity) * std::max(hit.distance - kGap, -kGap);
        // The normal is turned to face against the motion, so that the reflection leads away from
        // the surface.
        const Vec3 normal = glm::dot(hit.normal, velocity) > 0 ? -hit.normal : hit.normal;
        velocity = glm::reflect(velocity, normal) * bounciness;
        // Coming to rest takes a surface tilted less than about 45 degrees, so a slow touch on a
        // wall does not stop the fall. With bounciness 0.35, a rebound under 0.5 m/s means an
        // impact under about 1.43 m/s.
        if (normal.y > 0.7f && glm::length(velocity) < 0.5f) {
            velocity = Vec3{0, 0, 0};
            resting = true;
        }
    } else {
        // Also the path without a physics world: the grenade then falls freely until its fuse
        // ends.
        position += velocity * dt;
    }
    transform().SetPosition(position);
}

void Grenade::Explode() {
    if (exploded) return;
    exploded = true;
    PhysicsWorld* world = GetEngine().Get<PhysicsWorld>();
    const Vec3 centre = transform().position();
    if (world) {
        // Each victim once, at the distance of its nearest collider, kept in creation order (their
        // addresses differ from run to run, and so would the order of two at one distance).
        const auto byCreation = [](const Component* a, const Component* b) {
            return a->gameObject().serial() < b->gameObject().serial();
        };
        std::map<NpcDamage*, float, decltype(byCreation)> npcs(byCreation);
        std::map<PlayerController*, float, decltype(byCreation)> players(byCreation);
        for (Collider* c : world->OverlapSphere(centre, radius, Masks::kBlastVictims)) {
            const Vec3 at = c->WorldCenter();
            RaycastHit cover;
            if (world->Linecast(centre, at, Masks::kBlastCover, cover)) continue;
            const float d = glm::distance(centre, at);
            GameObject& object = c->gameObject();
            if (NpcDamage* npc = object.GetComponentInParent<NpcDamage>()) {
                auto [it, added] = npcs.emplace(npc, d);
                if (!added) it->second = std::min(it->second, d);
            } else if (PlayerController* player = object.GetComponentInParent<PlayerController>()) {
                auto [it, added] = players.emplace(player, d);
                if (!added) it->second = std::min(it->second, d);
            }
        }
        auto share = [&](float d) { return damage * std::max(0.0f, 1 - d / radius); };
        const bool byPlayer = thrower && thrower->GetComponent<PlayerController>();
        // Walk the victims in a stable order: the order of their deaths reaches the kill report.
        std::vector<std::pair<NpcDamage*, float>> ordered(npcs.begin(), npcs.end());
        std::stable_sort(ordered.begin(), ordered.end(),
                         [](const auto& a, const auto& b) { return a.second < b.second; });
        for (auto& [npc, d] : ordered)
            npc->ApplyDamage(share(d), byPlayer ? DamageSource::Player(thrower.Get()) : DamageSource{});
        for (auto& [player, d] : players)
            player->ApplyDamage(share(d) * (thrower == &player->gameObject() ? selfDamageFactor : 1.0f),
                                centre);
    }
    if (explosionSnd) {
        GameObject* blast = GetEngine().CreateObject("Blast");
        blast->transform.SetPosition(centre);
        auto* source = blast->AddComponent<AudioSource>();
        source->playOnAwake = false;
        source->spatialBlend = 1;
        source->minDistance = 4;
        source->maxDistance = 150;
        source->PlayOneShot(explosionSnd);
        blast->AddComponent<BlastSound>()->secondsLeft = explosionSnd->length;
    }
    onExploded.Invoke();
    GetEngine().Destroy(&gameObject());
}

}  // namespace velmora
