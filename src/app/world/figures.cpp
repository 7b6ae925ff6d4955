// Posing, dressing and building the figures.
#include "app/world/figures.h"

#include <array>
#include <cmath>
#include <string>

#include <glm/gtc/matrix_transform.hpp>

#include "app/world/skeleton.h"
#include "platform/core/random.h"

namespace velmora::app {
namespace {

const Color kHitColor{1.0f, 0.22f, 0.16f, 1};
constexpr float kFlinchSeconds = 0.45f;

enum class Headwear { None, Hair, Beanie, Cap, Hood };

// What a figure wears and how it is built, drawn from its seed.
struct Outfit {
    Color skin, top, legs, shoes, hair, accent;
    Headwear headwear = Headwear::None;
    bool longSleeves = true, bareLeftArm = false, bareShin = false, blood = false, rifle = false;
    float width = 1;  // of the shoulders and hips, times the body's
    float phase = 0;  // of its loops, so that a crowd does not walk in step
    float pace = 1;   // of its idle
};

Color Mix(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a};
}
Color Shade(Color c, float f) {
    return {c.r * f, c.g * f, c.b * f, c.a};
}

template <size_t N>
Color Pick(Random& r, const std::array<Color, N>& colors) {
    return colors[static_cast<size_t>(r.Range(0, static_cast<int>(N)))];
}

Outfit OutfitOf(const Figure& f) {
    Random r(f.seed * 2654435761u + 17);
    Outfit o;
    o.phase = r.Value();
    o.pace = r.Range(0.8f, 1.25f);
    o.width = r.Range(0.92f, 1.1f);
    if (f.kind == FigureKind::Zombie) {
        // Pale, grey-green or rotting skin; clothes faded, torn and bloodied.
        o.skin = Pick(r, std::array<Color, 4>{{{0.5f, 0.6f, 0.46f, 1},
                                               {0.56f, 0.63f, 0.52f, 1},
                                               {0.44f, 0.54f, 0.4f, 1},
                                               {0.55f, 0.62f, 0.44f, 1}}});
        o.top = Pick(r, std::array<Color, 5>{{{0.62f, 0.6f, 0.54f, 1},
                                              {0.55f, 0.6f, 0.66f, 1},
                                              {0.66f, 0.58f, 0.46f, 1},
                                              {0.58f, 0.5f, 0.5f, 1},
                                              {0.6f, 0.62f, 0.58f, 1}}});
        o.legs = Pick(r, std::array<Color, 3>{
                             {{0.25f, 0.28f, 0.36f, 1}, {0.3f, 0.27f, 0.22f, 1}, {0.22f, 0.22f, 0.22f, 1}}});
        o.shoes = {0.12f, 0.1f, 0.09f, 1};
        o.hair = r.Value() < 0.5f ? Color{0.16f, 0.14f, 0.12f, 1} : Color{0.35f, 0.34f, 0.3f, 1};
        o.headwear = r.Value() < 0.6f ? Headwear::Hair : Headwear::None;
        o.accent = {0.36f, 0.04f, 0.03f, 1};  // blood
        o.longSleeves = r.Value() < 0.6f;
        o.bareLeftArm = r.Value() < 0.5f;
        o.bareShin = r.Value() < 0.5f;
        o.blood = true;
        return o;
    }
    o.skin = Pick(r, std::array<Color, 4>{{{0.76f, 0.57f, 0.44f, 1},
                                           {0.6f, 0.42f, 0.3f, 1},
                                           {0.42f, 0.28f, 0.2f, 1},
                                           {0.8f, 0.62f, 0.5f, 1}}});
    o.shoes = {0.06f, 0.06f, 0.06f, 1};
    o.hair = Pick(r, std::array<Color, 3>{
                         {{0.08f, 0.07f, 0.06f, 1}, {0.25f, 0.16f, 0.09f, 1}, {0.12f, 0.1f, 0.08f, 1}}});
    if (f.kind == FigureKind::Player) {
        o.top = {0.3f, 0.35f, 0.22f, 1};
        o.legs = {0.24f, 0.23f, 0.19f, 1};
        o.accent = {0.22f, 0.26f, 0.16f, 1};
        o.headwear = Headwear::Cap;
        o.rifle = true;
        return o;
    }
    // Criminals: a hoodie, a leather jacket, a tracksuit or a suit, all dark.
    switch (r.Range(0, 4)) {
        case 0:
            o.top = Pick(r, std::array<Color, 3>{
                                {{0.1f, 0.1f, 0.12f, 1}, {0.12f, 0.14f, 0.2f, 1}, {0.16f, 0.16f, 0.16f, 1}}});
            o.headwear = Headwear::Hood;
            o.legs = {0.14f, 0.16f, 0.22f, 1};
            break;
        case 1:
            o.top = Pick(r, std::array<Color, 2>{{{0.07f, 0.06f, 0.06f, 1}, {0.22f, 0.12f, 0.07f, 1}}});
            o.headwear = r.Value() < 0.5f ? Headwear::Beanie : Headwear::Hair;
            o.legs = {0.15f, 0.17f, 0.23f, 1};
            break;
        case 2:
            o.top = Pick(r, std::array<Color, 2>{{{0.25f, 0.06f, 0.07f, 1}, {0.06f, 0.1f, 0.22f, 1}}});
            o.headwear = Headwear::Cap;
            o.legs = o.top;
            break;
        default:
            o.top = {0.06f, 0.06f, 0.07f, 1};
            o.headwear = r.Value() < 0.5f ? Headwear::Hair : Headwear::None;
            o.legs = {0.06f, 0.06f, 0.07f, 1};
            break;
    }
    o.accent = Shade(o.top, 0.6f);
    o.rifle = r.Value() < 0.35f;
    return o;
}

const char* ClipName(const Figure& f) {
    const bool zombie = f.kind == FigureKind::Zombie;
    switch (f.pose) {
        case FigurePose::Idle:
            return zombie ? "zombie.idle" : "criminal.idle";
        case FigurePose::Walk:
            return zombie ? "zombie.walk" : "criminal.walk";
        case FigurePose::Run:
            return zombie ? "zombie.run" : "criminal.run";
        case FigurePose::Attack:
            return zombie ? "zombie.melee" : "criminal.shoot";
        case FigurePose::Dead:
            return zombie ? "zombie.death" : "criminal.death";
    }
    return "criminal.idle";
}

float Scale(const Figure& f) {
    return std::max(0.3f, f.height / 1.81f);
}
float Width(const Figure& f, const Outfit& o) {
    return std::clamp(f.bodyRadius / 0.35f, 0.85f, 1.3f) * o.width;
}

// The bones' placements for the figure's pose at this moment.
void PlaceBones(const Figure& f, const Outfit& o, std::vector<Mat4>& bones) {
    const AnimationSet& set = AnimationSet::Game();
    const Clip* clip = set.Find(ClipName(f));
    Pose pose;
    if (clip) {
        float t = f.cycle;
        if (f.pose == FigurePose::Dead)
            t = f.fall;
        else if (clip->loop)
            t = f.cycle + o.phase;
        pose = set.Sample(*clip, t);
    } else {
        pose.angles.assign(set.bones().size(), Vec3{0, 0, 0});
    }
    if (f.sinceHit >= 0 && f.sinceHit < kFlinchSeconds && f.pose != FigurePose::Dead) {
        if (const Clip* hit = set.Find(f.kind == FigureKind::Zombie ? "zombie.hit" : "criminal.hit"))
            AnimationSet::Add(pose, set.Sample(*hit, f.sinceHit / kFlinchSeconds), 1);
    }
    set.Place(pose, f.placement, Scale(f), Width(f, o), bones);
}

// A part hung on a bone: a box `size` metres (on a 1.8 m figure) centred `centre` from its joint.
struct Dresser {
    std::vector<PartInstance>& out;
    const std::vector<Mat4>& bones;
    float scale, width, flash;

    void Part(int bone, Vec3 centre, Vec3 size, Color color, Surface surface = Surface::Lit,
              const Mat4& turn = Mat4(1)) const {
        if (bone < 0 || static_cast<size_t>(bone) >= bones.size()) return;
        PartInstance p;
        const Vec3 s{scale * width, scale, scale};
        p.placement = bones[static_cast<size_t>(bone)] * glm::translate(Mat4(1), centre * s) * turn *
                      glm::scale(Mat4(1), size * s);
        const float t = std::clamp(flash, 0.0f, 1.0f) * 0.75f;
        PackColor(surface == Surface::Glow ? color : Mix(color, kHitColor, t), p.rgba);
        p.surface = static_cast<uint8_t>(surface);
        out.push_back(p);
    }
};

}  // namespace

void BuildFigure(std::vector<PartInstance>& out, const Figure& f) {
    const AnimationSet& set = AnimationSet::Game();
    if (set.bones().empty()) return;
    const Outfit o = OutfitOf(f);
    std::vector<Mat4> bones;
    PlaceBones(f, o, bones);
    const Dresser d{out, bones, Scale(f), Width(f, o), f.hitFlash};
    const auto bone = [&](const char* name) { return set.BoneIndex(name); };
    const auto& all = set.bones();

    // The body's own parts, each in what covers it.
    for (size_t i = 0; i < all.size(); ++i) {
        const std::string& n = all[i].name;
        Color c = o.top;
        if (n == "head" || n == "neck" || n.rfind("hand", 0) == 0) c = o.skin;
        if (n == "pelvis" || n.rfind("thigh", 0) == 0 || n.rfind("shin", 0) == 0) c = o.legs;
        if (n.rfind("foot", 0) == 0) c = o.shoes;
        if (n.rfind("lower_arm", 0) == 0 && !o.longSleeves) c = o.skin;
        if (n == "upper_arm_l" && o.bareLeftArm) c = o.skin;
        if (n == "lower_arm_l" && o.bareLeftArm) c = o.skin;
        if (n == "shin_r" && o.bareShin) c = o.skin;
        const Vec3 size = all[i].partSize * (n == "head" ? Vec3{1 / o.width, 1, 1} : Vec3{1, 1, 1});
        d.Part(static_cast<int>(i), all[i].partCentre, size, c);
    }

    const int head = bone("head"), chest = bone("chest"), spine = bone("spine"), pelvis = bone("pelvis");
    const bool zombie = f.kind == FigureKind::Zombie;
    // The face: eyes (a zombie's pale and glowing faintly), a brow, a nose and the mouth.
    const Color eyes = zombie ? Color{0.85f, 0.9f, 0.55f, 1} : Color{0.08f, 0.06f, 0.05f, 1};
    for (float side : {-1.0f, 1.0f})
        d.Part(head, {side * 0.048f, 0.14f, 0.125f}, {0.04f, 0.025f, 0.01f}, eyes,
               zombie ? Surface::Glow : Surface::Lit);
    d.Part(head, {0, 0.17f, 0.12f}, {0.16f, 0.025f, 0.02f}, Shade(o.skin, 0.8f));
    d.Part(head, {0, 0.11f, 0.13f}, {0.035f, 0.05f, 0.03f}, Shade(o.skin, 0.95f));
    if (zombie) {
        d.Part(head, {0, 0.045f, 0.12f}, {0.09f, 0.045f, 0.015f},
               Color{0.2f, 0.03f, 0.03f, 1});  // the jaw hangs open
        d.Part(head, {0.07f, 0.2f, 0.08f}, {0.05f, 0.04f, 0.02f}, Color{0.35f, 0.12f, 0.1f, 1});  // a wound
    } else {
        d.Part(head, {0, 0.055f, 0.12f}, {0.06f, 0.012f, 0.01f}, Shade(o.skin, 0.6f));
    }
    // What is on the head.
    switch (o.headwear) {
        case Headwear::Hair:
            d.Part(head, {0, 0.22f, -0.01f}, {0.22f, 0.06f, 0.24f}, o.hair);
            d.Part(head, {0, 0.13f, -0.105f}, {0.22f, 0.16f, 0.04f}, o.hair);
            break;
        case Headwear::Beanie:
            d.Part(head, {0, 0.21f, -0.005f}, {0.225f, 0.1f, 0.245f}, Shade(o.top, 1.3f));
            d.Part(head, {0, 0.16f, -0.005f}, {0.23f, 0.03f, 0.25f}, Shade(o.top, 1.6f));
            break;
        case Headwear::Cap:
            d.Part(head, {0, 0.215f, -0.005f}, {0.225f, 0.07f, 0.245f}, o.accent);
            d.Part(head, {0, 0.19f, 0.15f}, {0.2f, 0.02f, 0.1f}, o.accent);
            break;
        case Headwear::Hood:
            d.Part(head, {0, 0.15f, -0.03f}, {0.25f, 0.26f, 0.22f}, Shade(o.top, 1.15f));
            d.Part(chest, {0, 0.27f, -0.09f}, {0.3f, 0.08f, 0.08f}, Shade(o.top, 1.15f));
            break;
        case Headwear::None:
            break;
    }
    if (zombie) {
        // Torn clothes: a rag hanging off the shirt's hem, a rip across the chest showing skin,
        // blood down the front.
        d.Part(spine, {0.08f, -0.02f, 0.095f}, {0.1f, 0.14f, 0.015f}, Shade(o.top, 0.8f), Surface::Lit,
               glm::rotate(Mat4(1), glm::radians(14.0f), kForward));
        d.Part(chest, {-0.06f, 0.12f, 0.112f}, {0.14f, 0.05f, 0.01f}, Mix(o.skin, o.accent, 0.3f));
        d.Part(chest, {0.05f, 0.05f, 0.113f}, {0.09f, 0.12f, 0.008f}, o.accent);
        d.Part(spine, {-0.04f, 0.08f, 0.093f}, {0.06f, 0.09f, 0.008f}, o.accent);
        d.Part(bone("lower_arm_r"), {0, -0.22f, 0.0f}, {0.1f, 0.04f, 0.1f}, Shade(o.skin, 0.7f));
    } else {
        // A collar, a belt, and the jacket's opening.
        d.Part(chest, {0, 0.25f, 0.02f}, {0.22f, 0.05f, 0.2f}, Shade(o.top, 1.25f));
        d.Part(pelvis, {0, 0.1f, 0}, {0.35f, 0.04f, 0.21f}, Color{0.05f, 0.04f, 0.03f, 1});
        d.Part(chest, {0, 0.08f, 0.112f}, {0.012f, 0.26f, 0.005f}, Shade(o.top, 0.5f));
    }

    if (f.kind == FigureKind::Criminal) {
        // The gun in the right hand: a pistol, or a short rifle whose stock reaches the shoulder.
        const Mat4 hand = FigureHand(f);
        const Color gun{0.05f, 0.05f, 0.055f, 1};
        const auto piece = [&](Vec3 centre, Vec3 size) {
            PartInstance p;
            p.placement =
                hand * glm::translate(Mat4(1), centre * d.scale) * glm::scale(Mat4(1), size * d.scale);
            PackColor(gun, p.rgba);
            out.push_back(p);
        };
        if (o.rifle) {
            piece({0, 0.04f, 0.12f}, {0.05f, 0.07f, 0.42f});
            piece({0, 0.045f, 0.42f}, {0.025f, 0.025f, 0.22f});
            piece({0, -0.04f, 0.1f}, {0.035f, 0.12f, 0.05f});
            piece({0, 0.0f, -0.15f}, {0.04f, 0.08f, 0.2f});
        } else {
            piece({0, 0.03f, 0.07f}, {0.045f, 0.06f, 0.2f});
            piece({0, -0.02f, 0}, {0.04f, 0.1f, 0.05f});
        }
    }
}

Mat4 FigureHand(const Figure& f) {
    const AnimationSet& set = AnimationSet::Game();
    const int hand = set.BoneIndex("hand_r");
    if (hand < 0) return f.placement * glm::translate(Mat4(1), Vec3{0.25f, 0.8f, 0.3f});
    const Outfit o = OutfitOf(f);
    std::vector<Mat4> bones;
    PlaceBones(f, o, bones);
    return bones[static_cast<size_t>(hand)] * glm::translate(Mat4(1), Vec3{0, -0.07f * Scale(f), 0}) *
           glm::rotate(Mat4(1), glm::radians(90.0f), kRight);
}

Vec3 FigureMuzzle(const Figure& f) {
    const bool rifle = f.kind == FigureKind::Criminal && OutfitOf(f).rifle;
    return Vec3(FigureHand(f) * (rifle ? glm::vec4(0, 0.045f * Scale(f), 0.53f * Scale(f), 1)
                                       : glm::vec4(0, 0.03f * Scale(f), 0.2f * Scale(f), 1)));
}

void FigureExtent(const Figure& f, float* lowest, float* highest) {
    std::vector<PartInstance> parts;
    BuildFigure(parts, f);
    float lo = INFINITY, hi = -INFINITY;
    for (const PartInstance& p : parts)
        for (float x : {-0.5f, 0.5f})
            for (float y : {-0.5f, 0.5f})
                for (float z : {-0.5f, 0.5f}) {
                    const float h = (p.placement * glm::vec4(x, y, z, 1)).y;
                    lo = std::min(lo, h);
                    hi = std::max(hi, h);
                }
    if (lowest) *lowest = lo;
    if (highest) *highest = hi;
}

}  // namespace velmora::app
