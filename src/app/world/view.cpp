// Reading the running scene and drawing it.
#include "app/world/view.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "ai/ai.h"
#include "app/world/city.h"
#include "app/world/sun_shadow.h"
#include "level/level_manager.h"
#include "platform/animation/animator.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/navigation/navmesh_agent.h"
#include "platform/physics/collider.h"
#include "scenes/scene_builder.h"
#include "scenes/scene_props.h"
#include "shooter/grenade.h"
#include "shooter/mouse_look.h"
#include "shooter/movement_controller.h"
#include "shooter/npc_attack.h"
#include "shooter/npc_damage.h"
#include "shooter/player_controller.h"
#include "shooter/weapon_behaviour.h"
#include "shooter/weapon_set.h"

namespace velmora::app {
namespace {

// Turns the running scene into runs of vertices and has the renderer draw them, with Draw as the
// entry for each frame. Draw reads the camera, lets Refresh rebuild the cached lists of props,
// characters and grenades if the scene changed, and then records new shots and blasts before the
// effects are built, so that they show in the same frame. The city has its own buffer, uploaded
// when its props change; what moves is gathered into separate lists, joined into one upload and
// drawn by range. The cached references can go empty between frames, so they are tested at each
// use.
constexpr float kWeaponScale = 0.085f;    // metres per unit of the weapon models
constexpr float kHitFlashSeconds = 0.2f;  // a hit body glows red this long
constexpr float kRecoilSeconds = 0.14f;   // the held weapon's kick settles in this long
constexpr float kMuzzleFlashSeconds = 0.05f;
constexpr float kShotReach = 80;            // metres a tracer of a shot that met nothing runs
const Vec3 kHipHold{0.14f, -0.15f, 0.3f};   // the weapon in the view's axes, from the hip
const Vec3 kSightsHold{0, -0.085f, 0.24f};  // ...and through the sights

// What each preset draws: how far the view reaches, whether it shows the materials' detail, the
// sun's shadow map (texels a side, 0 for none, and how far from the eye it reaches) or else a
// dark disc under each figure, and the share of the effects' budget.
struct QualityLook {
    float visibility;  // metres
    bool detail;
    int shadowMap;
    float shadowReach;  // metres
    bool blobShadows;
    float effects;  // 0..1
};

QualityLook LookOf(GraphicsQuality q) {
    switch (q) {
        case GraphicsQuality::Low:
            return {110, false, 0, 0, true, 0.4f};
        case GraphicsQuality::Medium:
            return {180, true, 1024, 45, false, 0.7f};
        case GraphicsQuality::High:
            return {260, true, 2048, 70, false, 1.0f};
    }
    return {260, true, 2048, 70, false, 1.0f};
}

// The drawing order of the city: near, tall things first, so that the ground behind them is
// mostly rejected by the depth test instead of shaded.
int DrawRank(const std::string& kind) {
    if (kind == "building") return 0;
    if (kind == "wall") return 1;
    if (kind == "ground") return 3;
    // Other kinds go after buildings and walls but before the ground.
    return 2;
}

float Fraction(float t) {
    // Uses floor and not truncation, so that negative input wraps too: -0.25 gives 0.75.
    return t - std::floor(t);
}

Mat4 Placement(Vec3 position, Quat rotation) {
    // Turns first and moves second. Scale is left out, so figures keep their size in metres
    // whatever the object's scale.
    return glm::translate(Mat4(1), position) * glm::mat4_cast(rotation);
}

bool StartsWith(const std::string& text, std::string_view prefix) {
    // Searching backwards from position 0 compares at the start alone and never scans the rest of
    // the text.
    return text.rfind(prefix, 0) == 0;
}

// The barrel's end of a weapon model: its farthest point along +X, at the height of what is there.
Vec3 MuzzleOf(const ModelMesh& mesh) {
    float maxX = -INFINITY;
    for (const ModelVertex& v : mesh.vertices) maxX = std::max(maxX, v.position.x);
    Vec3 sum{0, 0, 0};
    int n = 0;
    for (const ModelVertex& v : mesh.vertices) {
        // Averages the points within 0.05 model units of the tip, so the result lies in the middle
        // of the barrel's end and not on one corner of it.
        if (v.position.x < maxX - 0.05f) continue;
        sum += v.position;
        ++n;
    }
    return n ? sum / static_cast<float>(n) : Vec3{maxX, 0, 0};
}

void Append(std::vector<WorldVertex>& to, const std::vector<WorldVertex>& from, VertexRange* range) {
    // Taken before the insert, when the old size is still where the new run begins. `from` must be
    // a different list from `to`.
    range->first = static_cast<int>(to.size());
    range->count = static_cast<int>(from.size());
    to.insert(to.end(), from.begin(), from.end());
}

// A flash of a gun's shot at `muzzle` along `forward`: a flame along the barrel and a star
// facing the view, both fading out at their edges.
void BuildMuzzleFlash(MeshBuilder& glow, Vec3 muzzle, Vec3 forward, Vec3 right, Vec3 up, float turn,
                      float size) {
    // When the barrel points almost along the view's up axis the cross product is close to zero
    // and cannot be normalised, so the view's right axis stands in.
    const Vec3 side =
        glm::length(glm::cross(forward, up)) > 0.1f ? glm::normalize(glm::cross(forward, up)) : right;
    const Vec3 flameUp = glm::normalize(glm::cross(side, forward));
    const Vec3 centre = muzzle + forward * (size * 0.5f);
    // The flame's plane contains the barrel, so it looks long from the side; the two stars after
    // it face the view and still show when the barrel points straight at the camera.
    glow.Burst(centre + forward * (size * 0.6f), size * 1.4f, forward, flameUp, 4,
               Color{1.0f, 0.6f, 0.18f, 0.9f}, 0);
    glow.Burst(centre, size, right, up, 8, Color{1.0f, 0.78f, 0.35f, 1.0f}, turn);
    glow.Burst(centre, size * 0.45f, right, up, 6, Color{1.0f, 0.97f, 0.85f, 1.0f}, turn + 30);
}

// Where the hands hold each weapon, in its model's units: the right hand on the grip, the left on
// the fore-end (or round the right one on a pistol).
struct Hold {
    Vec3 right, left;
};

Hold HoldOf(std::string_view weapon) {
    if (weapon == "MP5") return {{-0.62f, -0.72f, 0}, {1.9f, -0.42f, 0}};
    if (weapon == "SHOTGUN") return {{-0.9f, -0.45f, 0}, {2.4f, -0.3f, 0}};
    if (weapon == "SNIPER") return {{-0.9f, -0.55f, 0}, {2.0f, -0.4f, 0}};
    if (weapon == "M1911") return {{-0.48f, -0.62f, 0}, {-0.38f, -0.8f, 0}};
    if (weapon == "GRENADE") return {{0, -0.7f, 0}, {0, -0.7f, 0}};
    return {{-0.47f, -0.72f, 0}, {1.8f, -0.02f, 0}};
}

// A box from `a` to `b`, `width` by `depth` metres across, its depth axis as near `facing` as the
// line allows.
Mat4 Segment(Vec3 a, Vec3 b, float width, float depth, Vec3 facing) {
    const Vec3 along = b - a;
    const float length = std::max(glm::length(along), 1e-3f);
    const Vec3 z = along / length;
    Vec3 x = glm::cross(facing, z);
    x = glm::length(x) > 1e-3f ? glm::normalize(x) : kRight;
    const Vec3 y = glm::cross(z, x);
    Mat4 m(1);
    m[0] = glm::vec4(x * width, 0);
    m[1] = glm::vec4(y * depth, 0);
    m[2] = glm::vec4(z * length, 0);
    m[3] = glm::vec4((a + b) * 0.5f, 1);
    return m;
}

// The player's hands on the held weapon in first person, and their forearms running back out of
// the view's lower corners, in sleeves.
void BuildHands(MeshBuilder& held, const Mat4& weapon, std::string_view name, const WorldCamera& camera) {
    const Hold hold = HoldOf(name);
    const Vec3 right = camera.rotation * kRight, up = camera.rotation * kUp,
               forward = camera.rotation * kForward;
    const Color skin{0.72f, 0.54f, 0.42f, 1}, glove{0.12f, 0.12f, 0.11f, 1}, sleeve{0.3f, 0.35f, 0.22f, 1};
    struct Arm {
        Vec3 grip;
        Vec3 elbow;
    };
    const Arm arms[2] = {{Vec3(weapon * glm::vec4(hold.right, 1)),
                          camera.position + right * 0.2f - up * 0.32f - forward * 0.02f},
                         {Vec3(weapon * glm::vec4(hold.left, 1)),
                          camera.position - right * 0.22f - up * 0.34f + forward * 0.05f}};
    for (const Arm& arm : arms) {
        const Vec3 wrist = arm.grip + glm::normalize(arm.elbow - arm.grip) * 0.07f;
        held.Box(Segment(arm.grip - glm::normalize(arm.elbow - arm.grip) * 0.03f, wrist, 0.075f, 0.05f, up),
                 glove);
        held.Box(Segment(wrist, wrist + glm::normalize(arm.elbow - arm.grip) * 0.03f, 0.06f, 0.05f, up),
                 skin);
        held.Box(Segment(wrist + glm::normalize(arm.elbow - arm.grip) * 0.03f, arm.elbow, 0.085f, 0.08f, up),
                 sleeve);
    }
}

}  // namespace

WorldView::WorldView(Engine& engine) : engine_(engine) {}

WorldView::~WorldView() = default;

bool WorldView::Init(std::string* error) {
    renderer_ = std::make_unique<WorldRenderer>();
    try {
        std::string problem;
        looks_ = ParseLooks(scenes::LoadAsset("looks.json"), &problem);
        if (!problem.empty()) Debug::LogWarning("looks.json: " + problem);
    } catch (const std::exception& e) {
        Debug::LogWarning(std::string("the missions' looks are not readable, all keep the day's: ") +
                          e.what());
    }
    if (renderer_->Init(error)) return true;
    renderer_.reset();
    return false;
}

// Runs each frame, so the cheap tests of name and object count come first and the walk over the
// props last.
bool WorldView::SceneChanged() const {
    if (engine_.activeScene().name != sceneName_ || engine_.ObjectCount() != objectCount_) return true;
    for (const PropEntry& p : props_) {
        const scenes::Prop* prop = p.prop.Get();
        // An emptied reference means that the prop or its collider was destroyed, and the cached
        // entry may no longer be used.
        if (!prop || !p.box) return true;
        // Only pieces that may move are looked at again; the static ones never do.
        if (!p.box->isStatic() && prop->transform().localToWorldMatrix() != p.placed) return true;
    }
    return false;
}

void WorldView::Refresh() {
    if (!SceneChanged()) return;
    const bool newScene =
        engine_.activeScene().name != sceneName_ || (!props_.empty() && !props_.front().prop);
    sceneName_ = engine_.activeScene().name;
    objectCount_ = engine_.ObjectCount();

    std::vector<PropEntry> props;
    zones_.clear();
    for (scenes::Prop* prop : engine_.FindObjectsOfType<scenes::Prop>(true)) {
        if (!IsSolidProp(prop->kind)) {
            if (prop->kind == "zone") zones_.emplace_back(prop);  // markers stay unseen
            continue;
        }
        auto* box = prop->gameObject().GetComponent<BoxCollider>();
        if (!box) continue;
        props.push_back({prop, box, prop->transform().localToWorldMatrix(), {}});
    }
    std::stable_sort(props.begin(), props.end(), [](const PropEntry& a, const PropEntry& b) {
        return DrawRank(a.prop->kind) < DrawRank(b.prop->kind);
    });
    const bool sameCity =
        !newScene && props.size() == props_.size() &&
        std::equal(props.begin(), props.end(), props_.begin(), [](const PropEntry& a, const PropEntry& b) {
            return a.prop.Get() == b.prop.Get() && a.placed == b.placed;
        });
    if (!sameCity) {
        props_ = std::move(props);
        BuildCity();
    }
    lamps_.clear();
    for (const PropEntry& p : props_)
        if (p.prop->kind == "lamp") lamps_.push_back(LampLight(p.placed, p.box->center(), p.box->size()));

    // The characters, remembering which of their shots were already drawn.
    std::vector<NpcEntry> npcs;
    for (NpcDamage* damage : engine_.FindObjectsOfType<NpcDamage>(true)) {
        GameObject& root = damage->gameObject();
        NpcEntry e;
        e.damage = damage;
        e.brain = root.GetComponent<NpcState>();
        e.attack = root.GetComponent<NpcAttack>();
        const AI* ai = root.GetComponent<AI>();
        GameObject* model = ai && ai->objectWithAnims ? ai->objectWithAnims.Get() : &root;
        e.model = model;
        Animator* animator = model->GetComponentInChildren<Animator>(true);
        e.animator = animator ? animator : root.GetComponentInChildren<Animator>(true);
        // The scenes name their enemies after their kind; else a fighter who only strikes at arm's
        // length is a zombie and one with a gun a criminal.
        if (StartsWith(root.name, "zombie"))
            e.kind = FigureKind::Zombie;
        else if (StartsWith(root.name, "criminal"))
            e.kind = FigureKind::Criminal;
        else
            e.kind = e.attack && e.attack->bulletsPerClip == 0 && e.attack->range <= 3 ? FigureKind::Zombie
                                                                                       : FigureKind::Criminal;
        if (const auto* body = root.GetComponent<CapsuleCollider>()) e.bodyRadius = body->radius();
        if (const auto* head = dynamic_cast<const SphereCollider*>(damage->headCollider.Get())) {
            e.headRadius = head->radius();
            e.height =
                std::max(0.6f, root.transform.InverseTransformPoint(head->WorldCenter()).y + head->radius());
        }
        e.lastFire = e.attack ? e.attack->lastFireTime : 0;
        // Each spawn's own look, from a random source seeded by its name: the same every run.
        uint64_t nameHash = 1469598103934665603ull;
        for (char c : root.name) nameHash = (nameHash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
        e.seed = static_cast<uint32_t>(Random(nameHash).Range(0, 1 << 30));
        for (const NpcEntry& old : npcs_)
            if (!newScene && old.damage.Get() == damage) e.lastFire = old.lastFire;
        npcs.push_back(std::move(e));
    }
    npcs_ = std::move(npcs);

    // Grenades: the ones already known keep their place (their blast is drawn once they go).
    std::vector<GrenadeEntry> grenades;
    for (const GrenadeEntry& g : grenades_)
        if (!newScene && !g.gone) grenades.push_back(g);
    for (Grenade* grenade : engine_.FindObjectsOfType<Grenade>(true)) {
        const bool known = std::any_of(grenades.begin(), grenades.end(),
                                       [&](const GrenadeEntry& g) { return g.grenade.Get() == grenade; });
        if (!known) grenades.push_back({grenade, grenade->transform().position(), grenade->radius, false});
    }
    grenades_ = std::move(grenades);

    PlayerController* player = engine_.FindObjectOfType<PlayerController>(true);
    player_ = player;
    weapons_ = player ? player->weapons.Get() : nullptr;
    if (!weapons_) weapons_ = engine_.FindObjectOfType<WeaponSet>(true);
    movement_ = player ? player->gameObject().GetComponent<MovementController>() : nullptr;
    capsule_ = player ? player->gameObject().GetComponent<CapsuleCollider>() : nullptr;
    look_ = engine_.FindObjectOfType<MouseLook>(true);

    if (newScene) {
        shots_.Clear();
        trackedWeapon_ = nullptr;
        stats_.playerShots = 0;
        aimBlend_ = 0;
        readyBlend_ = 1;
    }
}

// Vertices are laid down in the order of `props_`, so neighbours in the list are neighbours in the
// buffer, and Draw can join their ranges.
void WorldView::BuildCity() {
    cityVertices_.clear();
    MeshBuilder mesh(cityVertices_);
    for (PropEntry& p : props_) {
        // Ranges count from the start of the whole city buffer. One may end up empty, and Draw
        // skips it.
        p.range.first = static_cast<int>(cityVertices_.size());
        BuildProp(mesh, p.prop->kind, p.placed, p.box->center(), p.box->size(), p.prop->color);
        p.range.count = static_cast<int>(cityVertices_.size()) - p.range.first;
    }
    if (renderer_) renderer_->UploadStatic(cityVertices_);
}

// Builds each model on first use and keeps it under its name. WeaponPlacement hands out a pointer
// to the entry, so entries must stay where they are while a caller uses one.
const WorldView::WeaponModel& WorldView::ModelFor(const std::string& name) {
    auto it = weaponModels_.find(name);
    if (it != weaponModels_.end()) return it->second;
    WeaponModel model;
    model.mesh = BuildWeaponModel(name);
    // Reads the mesh just stored, so it has to follow that assignment.
    model.muzzle = MuzzleOf(model.mesh);
    return weaponModels_.emplace(name, std::move(model)).first->second;
}

Figure WorldView::PlayerFigure(double now) const {
    Figure f;
    f.kind = FigureKind::Player;
    const PlayerController* player = player_.Get();
    // Without a player the figure has its kind set and defaults for the rest.
    if (!player) return f;
    const CapsuleCollider* capsule = capsule_.Get();
    const float height = capsule ? capsule->WorldShape().height : 2.0f;
    // The capsule is measured at its centre, so half its height leads down to the feet: a centre
    // at 1 m with a height of 2 puts them at 0.
    const Vec3 feet =
        (capsule ? capsule->WorldCenter() : player->transform().position()) - kUp * (height * 0.5f);
    // Only the yaw is used, so the body stays upright while the player looks up or down.
    const float yaw = look_ ? look_->yaw : player->transform().eulerAngles().y;
    f.placement = Placement(feet, Euler(0, yaw, 0));
    // The figure is a little shorter than its capsule, and capped: 2.0 * 0.92 = 1.84 becomes 1.8.
    f.height = std::min(1.8f, height * 0.92f);
    f.bodyRadius = capsule ? capsule->radius() * 0.85f : 0.34f;
    f.headRadius = 0.14f;
    const MovementController* movement = movement_.Get();
    const bool running = movement && movement->sprintActive;
    f.pose =
        movement && movement->moving ? (running ? FigurePose::Run : FigurePose::Walk) : FigurePose::Attack;
    f.cycle = Fraction(static_cast<float>(now) * (running ? 1.5f : 1.0f));
    // Fades evenly from the moment of damage: 0.05 s after it the glow is 1 - 0.25 = 0.75. The
    // clamp holds it at 0 once the time is over.
    f.hitFlash =
        std::clamp(1 - static_cast<float>(now - player->lastDamageTime) / kHitFlashSeconds, 0.0f, 1.0f);
    // Comes last so that death overrides the movement pose.
    if (player->dead) {
        f.pose = FigurePose::Dead;
        f.fall = 1;
    }
    return f;
}

// Gives where the held weapon is drawn, for both the drawing itself and the muzzle of a new shot,
// so that the two agree. On false neither output has been touched.
bool WorldView::WeaponPlacement(const WorldCamera& camera, double now, Mat4* placement,
                                const WeaponModel** model) {
    const PlayerController* player = player_.Get();
    const WeaponSet* set = weapons_.Get();
    const WeaponBehaviour* weapon = set ? set->CurrentWeaponBehaviour() : nullptr;
    if (!player || !weapon || !player->gameObject().activeInHierarchy() || player->dead) return false;
    const std::string& name = weapon->weaponName.empty() ? weapon->gameObject().name : weapon->weaponName;
    *model = &ModelFor(name);

    // In the third person the weapon hangs from the figure's hand. The product acts from right to
    // left: the quarter turn brings the barrel from the model's +X to +Z, then the scale takes it
    // to metres, then the hand places it.
    if (camera.thirdPerson) {
        *placement = FigureHand(PlayerFigure(now)) * glm::scale(Mat4(1), Vec3{kWeaponScale}) *
                     glm::rotate(Mat4(1), glm::radians(-90.0f), kUp);
        return true;
    }
    // First person: the weapon root follows the view with its sway and bob; the hold, the kick,
    // the reload and the raise after a switch are the view's own.
    const GameObject* root = player->weaponObj.Get();
    // With no weapon root the camera's own position and rotation serve as the frame.
    const Mat4 frame = root ? Placement(root->transform.position(), root->transform.rotation())
                            : Placement(camera.position, camera.rotation);
    const float t = static_cast<float>(now) - weapon->shootStartTime;
    // Squared, so the kick drops quickly and settles softly: halfway through, at 0.07 s, a quarter
    // is left. Outside its time it is 0.
    const float kick = t >= 0 && t < kRecoilSeconds ? (1 - t / kRecoilSeconds) * (1 - t / kRecoilSeconds) : 0;
    // Runs from 0 at the switch to 1 when the weapon is ready. The lower limit of 0.05 s avoids
    // dividing by a ready time of 0.
    const float raise = std::clamp(
        static_cast<float>(now - set->switchTime) / std::max(weapon->readyTime, 0.05f), 0.0f, 1.0f);
    Vec3 hold = kHipHold + (kSightsHold - kHipHold) * aimBlend_;
    // Two dips add up: 0.2 m right after a switch, easing out as it is raised, and 0.12 m at the
    // depth of a reload.
    hold.y -= 0.2f * (1 - raise) * (1 - raise) + 0.12f * (1 - readyBlend_);
    hold.z -= 0.05f * kick * (1 - 0.5f * aimBlend_);
    // A recoil of 4 gives 2 + 10 = 12 degrees at the start of the kick, and more than 6.4 meets
    // the cap of 18. Aiming takes off 60%, which leaves 4.8 of those 12.
    const float pitch = std::min(18.0f, 2 + weapon->recoil * 2.5f) * kick * (1 - 0.6f * aimBlend_);
    *placement = frame * glm::translate(Mat4(1), hold) * glm::rotate(Mat4(1), glm::radians(-pitch), kRight) *
                 glm::rotate(Mat4(1), glm::radians(28.0f * (1 - readyBlend_)), kForward) *
                 glm::scale(Mat4(1), Vec3{kWeaponScale}) * glm::rotate(Mat4(1), glm::radians(-90.0f), kUp);
    return true;
}

void WorldView::TrackShots(const WorldCamera& camera, double now) {
    // The player's held weapon: a newer shot start than the one drawn is a shot of this frame.
    const WeaponSet* set = weapons_.Get();
    WeaponBehaviour* weapon = set ? set->CurrentWeaponBehaviour() : nullptr;
    if (weapon != trackedWeapon_.Get()) {
        trackedWeapon_ = weapon;
        trackedShot_ = weapon ? weapon->shootStartTime : 0;
    } else if (weapon && weapon->shootStartTime > trackedShot_) {
        trackedShot_ = weapon->shootStartTime;
        ++stats_.playerShots;
        Mat4 placement{1};
        const WeaponModel* model = nullptr;
        const PlayerController* player = player_.Get();
        Vec3 muzzle = player ? player->ViewPosition() : camera.position;
        if (WeaponPlacement(camera, now, &placement, &model))
            muzzle = Vec3(placement * glm::vec4(model->muzzle, 1));
        lastMuzzle_ = muzzle;
        if (model && !camera.thirdPerson) {
            // The spent case flies out of the port to the right and falls.
            const Vec3 port = Vec3(placement * glm::vec4(0.2f, 0.4f, 0, 1));
            const Vec3 r = camera.rotation * kRight, u = camera.rotation * kUp,
                       f = camera.rotation * kForward;
            shots_.AddShell(port, r * 2.2f + u * 1.6f - f * 0.4f, now);
        }
        const ShotResult& shot = weapon->lastShot;
        const Vec3 forward = player ? player->ViewForward() : camera.rotation * kForward;
        const Vec3 from = player ? player->ViewPosition() : camera.position;
        const Vec3 end = shot.hit ? shot.rayHit.point : from + forward * std::min(weapon->range, kShotReach);
        Struck struck = shot.hit ? Struck::Stone : Struck::Nothing;
        if (shot.npc || shot.player) {
            struck = Struck::Flesh;
        } else if (const GameObject* hitObject = shot.hit ? shot.rayHit.gameObject() : nullptr) {
            const auto* prop = hitObject->GetComponent<scenes::Prop>();
            for (std::string_view metal : {"car", "wreck", "container", "lamp", "traffic_light", "bin"})
                if (prop && prop->kind == metal) struck = Struck::Metal;
        }
        shots_.AddShot(muzzle, end, struck, shot.rayHit.normal, now);
    }

    // The enemies' guns: each shot a flash at the gun and a tracer towards what it aimed at.
    for (NpcEntry& e : npcs_) {
        const NpcAttack* attack = e.attack.Get();
        if (!attack || attack->lastFireTime <= e.lastFire) continue;
        e.lastFire = attack->lastFireTime;
        const NpcState* brain = e.brain.Get();
        const NpcDamage* damage = e.damage.Get();
        if (e.kind != FigureKind::Criminal || !brain || !damage || !damage->gameObject().activeInHierarchy())
            continue;
        const GameObject* model = e.model.Get() ? e.model.Get() : &damage->gameObject();
        Figure f;
        f.kind = e.kind;
        f.pose = FigurePose::Attack;
        f.placement = Placement(model->transform.position(), model->transform.rotation());
        f.height = e.height;
        f.bodyRadius = e.bodyRadius;
        f.headRadius = e.headRadius;
        const Vec3 muzzle = FigureMuzzle(f);
        shots_.AddFlash(muzzle, now);
        const Vec3 aim = brain->TargetAimPoint();
        const Vec3 toward = glm::length(aim - muzzle) > 0.1f ? aim : muzzle + Vec3(f.placement[2]) * 10.0f;
        shots_.AddShot(muzzle, toward, Struck::Nothing, kUp, now);
    }
}

void WorldView::BuildFigures(std::vector<PartInstance>& parts, MeshBuilder& shadows,
                             const WorldCamera& camera, double now) {
    const bool drawShadows = LookOf(quality_).blobShadows;
    auto shadow = [&](const Figure& f) {
        if (!drawShadows || f.fall > 0.5f) return;
        shadows.Disc(Vec3(f.placement[3]) + kUp * 0.03f, kUp, f.bodyRadius * 1.25f, 12, Color{0, 0, 0, 0.35f},
                     Surface::Glow);
    };

    for (const NpcEntry& e : npcs_) {
        const NpcDamage* damage = e.damage.Get();
        if (!damage || !damage->gameObject().activeInHierarchy()) continue;
        const GameObject* model = e.model.Get() ? e.model.Get() : &damage->gameObject();
        Figure f;
        f.kind = e.kind;
        f.placement = Placement(model->transform.position(), model->transform.rotation());
        f.height = e.height;
        f.bodyRadius = e.bodyRadius;
        f.headRadius = e.headRadius;

        const Animator* animator = e.animator.Get();
        const AnimatorStateInfo state =
            animator ? animator->GetCurrentAnimatorStateInfo(0) : AnimatorStateInfo{};
        if (state.IsName("walk"))
            f.pose = FigurePose::Walk;
        else if (state.IsName("run"))
            f.pose = FigurePose::Run;
        else if (state.IsName("attack"))
            f.pose = FigurePose::Attack;
        else if (state.IsName("die"))
            f.pose = FigurePose::Dead;
        f.cycle = f.pose == FigurePose::Attack ? std::clamp(state.normalizedTime, 0.0f, 1.0f)
                                               : Fraction(state.normalizedTime);
        if (state.name.empty()) {
            // No animation to follow: walking or standing by how fast the body goes.
            const NavMeshAgent* agent = damage->gameObject().GetComponent<NavMeshAgent>();
            const float speed = agent && agent->isActiveAndEnabled() ? glm::length(agent->velocity()) : 0;
            f.pose = speed > 3 ? FigurePose::Run : speed > 0.2f ? FigurePose::Walk : FigurePose::Idle;
            f.cycle = Fraction(static_cast<float>(now) * (speed > 3 ? 1.4f : 0.8f));
        }
        if (damage->dead || f.pose == FigurePose::Dead) {
            // A body falls over during the first part of its death and then lies.
            const float t = state.IsName("die") ? std::clamp(state.normalizedTime * 1.6f, 0.0f, 1.0f) : 1.0f;
            f.pose = FigurePose::Dead;
            f.fall = t;
        }
        if (const NpcState* brain = e.brain.Get()) {
            const float since = static_cast<float>(now - brain->attackedTime);
            f.hitFlash = std::clamp(1 - since / kHitFlashSeconds, 0.0f, 1.0f);
            f.sinceHit = brain->attackedTime > 0 ? since : -1;
        }
        f.seed = e.seed;
        BuildFigure(parts, f);
        shadow(f);
        ++stats_.figures;
    }

    const PlayerController* player = player_.Get();
    if (camera.thirdPerson && player && player->gameObject().activeInHierarchy()) {
        const Figure f = PlayerFigure(now);
        BuildFigure(parts, f);
        shadow(f);
        ++stats_.figures;
    }
}

void WorldView::BuildGrenades(MeshBuilder& opaque, double now) {
    for (GrenadeEntry& g : grenades_) {
        // Finished entries stay in the list until the next Refresh drops them; the flag keeps one
        // grenade from exploding again each frame.
        if (g.gone) continue;
        const Grenade* grenade = g.grenade.Get();
        if (!grenade || grenade->exploded) {
            // Gone since the last frame: it went off where it was last seen.
            shots_.AddBlast(g.lastPosition, g.radius, now);
            g.gone = true;
            continue;
        }
        // Stored before the active test, so the place of the blast is current even for a grenade
        // that is hidden.
        g.lastPosition = grenade->transform().position();
        if (!grenade->gameObject().activeInHierarchy()) continue;
        // Two turns a second in flight, so 0.3 s after the throw it stands at 216 degrees. A
        // resting grenade has an angle of 0 and lies as its transform says.
        const float spin =
            static_cast<float>(std::fmod((now - grenade->thrownTime) * (grenade->resting ? 0 : 720), 360.0));
        opaque.Model(ModelFor("GRENADE").mesh, Placement(g.lastPosition, grenade->transform().rotation()) *
                                                   glm::rotate(Mat4(1), glm::radians(spin), kRight) *
                                                   glm::scale(Mat4(1), Vec3{grenade->size / 0.9f}));
    }
}

void WorldView::Draw(int width, int height) {
    const int shots = stats_.playerShots;
    stats_ = {};
    stats_.playerShots = shots;
    if (!renderer_) return;
    const std::optional<WorldCamera> camera = cameraReader_.Read(engine_);
    if (!camera) return;
    const auto buildStart = std::chrono::steady_clock::now();
    Refresh();
    stats_.drawn = true;
    stats_.thirdPerson = camera->thirdPerson;
    const double now = engine_.time.time;
    const QualityLook quality = LookOf(quality_);

    // The world fills the whole framebuffer, whatever its shape.
    const int viewWidth = std::max(1, width), viewHeight = std::max(1, height);
    const int viewX = 0, viewY = 0;
    const float aspect = static_cast<float>(viewWidth) / static_cast<float>(viewHeight);

    const PlayerController* player = player_.Get();
    const WeaponSet* set = weapons_.Get();
    const WeaponBehaviour* weapon = set ? set->CurrentWeaponBehaviour() : nullptr;
    const float step = engine_.time.deltaTime;  // game time: the hold freezes with the game
    aimBlend_ = Mathf::MoveTowards(aimBlend_, player && player->zoomed ? 1.0f : 0.0f, step * 7);
    readyBlend_ = Mathf::MoveTowards(readyBlend_, weapon && weapon->reloading ? 0.0f : 1.0f, step * 5);
    TrackShots(*camera, now);

    WorldLook look;
    const MissionLook& mission = looks_.For(Level_Manager::LevelNumber);
    look.eye = camera->position;
    look.toSun = mission.toSun;
    look.sunColor = mission.sunColor * 0.85f;
    look.skyLight = mission.skyLight;
    look.groundLight = mission.groundLight;
    look.zenith = mission.zenith;
    look.fogColor = mission.fogColor;
    look.clouds = mission.clouds;
    look.night = mission.night;
    look.seconds = static_cast<float>(now);
    look.fogDensity = 1.98f / quality.visibility * mission.fogScale;
    look.detail = quality.detail;
    if (look.night > 0) {
        // The lamps nearest the eye light the street.
        std::vector<std::pair<float, Vec3>>& near = nearLamps_;
        near.clear();
        for (const Vec3& l : lamps_) near.emplace_back(glm::distance(l, camera->position), l);
        const size_t n = std::min(near.size(), look.lamps.size());
        std::partial_sort(near.begin(), near.begin() + static_cast<long>(n), near.end(),
                          [](const auto& a, const auto& b) { return a.first < b.first; });
        for (size_t i = 0; i < n; ++i) look.lamps[i] = glm::vec4(near[i].second, 2.2f * look.night);
        look.lampCount = static_cast<int>(n);
    }
    const Vec3 right = camera->rotation * kRight, up = camera->rotation * kUp,
               forward = camera->rotation * kForward;

    frameVertices_.clear();
    shadowVertices_.clear();
    markVertices_.clear();
    glowVertices_.clear();
    weaponVertices_.clear();
    flashVertices_.clear();
    MeshBuilder opaque(frameVertices_), shadows(shadowVertices_), marks(markVertices_), glows(glowVertices_),
        held(weaponVertices_), flash(flashVertices_);
    parts_.clear();
    BuildFigures(parts_, shadows, *camera, now);
    BuildGrenades(opaque, now);
    for (const Ref<scenes::Prop>& zone : zones_) {
        const scenes::Prop* prop = zone.Get();
        const auto* box = prop ? prop->gameObject().GetComponent<BoxCollider>() : nullptr;
        if (!box || !prop->gameObject().activeInHierarchy()) continue;
        marks.Box(prop->transform().localToWorldMatrix() *
                      glm::scale(glm::translate(Mat4(1), box->center()), box->size()),
                  Color{0.3f, 1.0f, 0.45f, 0.2f}, Surface::Glow);
    }
    shots_.Build(marks, glows, camera->position, right, up, now, quality.effects);

    Mat4 weaponPlacement{1};
    const WeaponModel* model = nullptr;
    const bool armed = WeaponPlacement(*camera, now, &weaponPlacement, &model);
    if (armed) {
        // In third person the weapon is part of the world; in first person it is drawn last, over it.
        (camera->thirdPerson ? opaque : held).Model(model->mesh, weaponPlacement);
        if (!camera->thirdPerson)
            BuildHands(held, weaponPlacement,
                       weapon->weaponName.empty() ? weapon->gameObject().name : weapon->weaponName, *camera);
        stats_.weapon = true;
        // The weapon keeps its times as floats: the frame's own shot reads as 0 s ago, not as a
        // shot a rounding step in the future.
        const float sinceShot = static_cast<float>(now) - weapon->shootStartTime;
        if (sinceShot >= 0 && sinceShot <= kMuzzleFlashSeconds) {
            const Vec3 muzzle = Vec3(weaponPlacement * glm::vec4(model->muzzle, 1));
            const Vec3 barrel = glm::normalize(Vec3(weaponPlacement * glm::vec4(1, 0, 0, 0)));
            const float turn = static_cast<float>(std::fmod(weapon->shootStartTime * 7919.0, 360.0));
            BuildMuzzleFlash(camera->thirdPerson ? glows : flash, muzzle, barrel, right, up, turn,
                             camera->thirdPerson ? 0.12f : 0.06f);
            look.flashAt = muzzle + forward * 0.5f;
            look.flashPower = 2.2f;
            stats_.muzzleFlash = true;
        }
    }
    Vec3 otherLight;
    float blast = 0;
    if (shots_.LatestBlast(now, &otherLight, &blast)) {
        look.flashAt = otherLight + kUp;
        look.flashPower = 6 * blast;
    } else if (look.flashPower == 0 && shots_.LatestFlash(now, &otherLight)) {
        look.flashAt = otherLight;
        look.flashPower = 1.4f;
    }

    // One upload for the frame's moving geometry, drawn in runs.
    VertexRange opaqueRange, shadowRange, markRange, glowRange, weaponRange, flashRange;
    std::vector<WorldVertex>& all = frameVertices_;
    opaqueRange = {0, static_cast<int>(all.size())};
    Append(all, shadowVertices_, &shadowRange);
    Append(all, markVertices_, &markRange);
    Append(all, glowVertices_, &glowRange);
    Append(all, weaponVertices_, &weaponRange);
    Append(all, flashVertices_, &flashRange);
    stats_.buildMilliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - buildStart).count();
    renderer_->ResetCounts();
    renderer_->UploadDynamic(all);
    renderer_->UploadParts(parts_);
    stats_.staticVertices = cityVertices_.size();
    stats_.dynamicVertices = all.size();

    std::vector<VertexRange>& ranges = cityRanges_;
    ranges.clear();
    for (const PropEntry& p : props_) {
        if (!p.prop || !p.prop->gameObject().activeInHierarchy() || p.range.count == 0) continue;
        ++stats_.props;
        if (!ranges.empty() && ranges.back().first + ranges.back().count == p.range.first)
            ranges.back().count += p.range.count;
        else
            ranges.push_back(p.range);
    }

    // A blast near the eye shakes the view (the view only: the aim stays where the game has it).
    WorldCamera seen = *camera;
    if (const float shake = shots_.Shake(camera->position, now); shake > 0) {
        const float t = static_cast<float>(now);
        seen.rotation =
            seen.rotation * Euler(2.2f * shake * std::sin(t * 53), 2.2f * shake * std::cos(t * 41),
                                  1.5f * shake * std::sin(t * 37));
        stats_.shake = shake;
    }
    const Mat4 viewMatrix = seen.ViewMatrix();
    const float farPlane = quality.visibility * 1.1f;
    const Mat4 worldViewProj = camera->ProjectionMatrix(aspect, 0.1f, farPlane) * viewMatrix;
    // The sun's shadows, when the preset has them and the sun is up: the city and the figures
    // seen from the sun, over the part of the view near the eye.
    if (quality.shadowMap > 0 && look.toSun.y > 0.05f) {
        look.shadows = true;
        look.shadowViewProjection =
            FitSunShadow(worldViewProj, 0.1f, farPlane, quality.shadowReach, look.toSun, quality.shadowMap);
        renderer_->DrawShadowMap(ranges, opaqueRange, look.shadowViewProjection, quality.shadowMap);
    }
    renderer_->Begin(viewX, viewY, viewWidth, viewHeight);
    renderer_->DrawStatic(ranges, worldViewProj, look);
    renderer_->DrawParts(worldViewProj, look);
    renderer_->DrawDynamic(opaqueRange, worldViewProj, look, Blend::OpaqueTwoSided);
    renderer_->DrawSky(worldViewProj, look);
    renderer_->DrawDynamic({shadowRange.first, shadowRange.count + markRange.count}, worldViewProj, look,
                           Blend::Alpha);
    renderer_->DrawDynamic(glowRange, worldViewProj, look, Blend::Additive);
    if (weaponRange.count > 0) {
        // The held weapon never sinks into a wall it is pushed against: it has the depth to itself.
        const Mat4 heldViewProj = camera->ProjectionMatrix(aspect, 0.01f, 4.0f) * viewMatrix;
        renderer_->ClearDepth();
        renderer_->DrawDynamic(weaponRange, heldViewProj, look, Blend::OpaqueTwoSided);
        renderer_->DrawDynamic(flashRange, heldViewProj, look, Blend::Additive);
    }
    // Low on health, the edges of the view close in, red and pulsing.
    if (player && player->maximumHitPoints > 0 && !player->dead) {
        const float left = player->hitPoints / player->maximumHitPoints;
        const float low = std::clamp((0.35f - left) / 0.3f, 0.0f, 1.0f);
        if (low > 0) {
            stats_.vignette = low * (0.8f + 0.2f * std::sin(static_cast<float>(now) * 6));
            renderer_->DrawVignette(stats_.vignette);
        }
    }
    stats_.drawCalls = renderer_->drawCalls();
    stats_.triangles = renderer_->triangles();
    stats_.gpuBytes = renderer_->GpuBytes();
    stats_.parts = static_cast<int>(parts_.size());
    stats_.effects = shots_.Live(now);
    renderer_->End();
}

}  // namespace velmora::app
