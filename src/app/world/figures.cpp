// Posing and building the figures.
#include "app/world/figures.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace velmora::app {
namespace {

constexpr float kTwoPi = 6.2831853f;
const Color kHitColor{1.0f, 0.22f, 0.16f, 1};

// The figure's measures, from its height and body radius.
struct Build {
    float hip, shoulder, legLength, armLength, torsoWidth, torsoDepth, limb, head;
};

Build MeasuresOf(const Figure& f) {
    Build b{};
    b.legLength = f.height * 0.47f;
    b.hip = b.legLength;
    b.shoulder = f.height - 2 * f.headRadius - f.height * 0.05f;
    b.armLength = f.height * 0.37f;
    b.torsoWidth = std::max(0.34f, f.bodyRadius * 1.4f);
    b.torsoDepth = std::max(0.2f, f.bodyRadius * 0.75f);
    b.limb = std::max(0.1f, f.bodyRadius * 0.45f);
    b.head = f.headRadius * 2.1f;
    return b;
}

// The angles of a pose, degrees: limbs swing forward when positive.
struct Angles {
    float leftLeg = 0, rightLeg = 0, leftArm = 0, rightArm = 0;
    float leftArmIn = 0, rightArmIn = 0;  // turned towards the middle (both hands on a gun)
    float lean = 0;                       // the upper body bent forward
    float bob = 0;                        // metres up and down of the whole body
};

Angles AnglesOf(const Figure& f) {
    Angles a;
    const float wave = std::sin(f.cycle * kTwoPi);
    const bool zombie = f.kind == FigureKind::Zombie;
    const bool armed = !zombie;
    switch (f.pose) {
        case FigurePose::Idle:
            a.bob = 0.01f * wave;
            a.leftArm = a.rightArm = zombie ? 70 + 4 * wave : 6;
            if (armed) a.rightArm = 18;
            break;
        case FigurePose::Walk:
        case FigurePose::Run: {
            const bool run = f.pose == FigurePose::Run;
            const float legSwing = run ? 42.0f : 24.0f;
            a.leftLeg = legSwing * wave;
            a.rightLeg = -legSwing * wave;
            a.bob = (run ? 0.05f : 0.025f) * std::fabs(std::cos(f.cycle * kTwoPi));
            a.lean = run ? 12.0f : 3.0f;
            if (zombie) {
                a.leftArm = 75 + 10 * wave;
                a.rightArm = 75 - 10 * wave;
            } else {
                const float armSwing = run ? 38.0f : 18.0f;
                a.leftArm = -armSwing * wave;
                a.rightArm = armSwing * wave;
            }
            break;
        }
        case FigurePose::Attack: {
            const float blow = std::sin(std::clamp(f.cycle, 0.0f, 1.0f) * 3.1415927f);
            if (zombie) {
                a.leftArm = a.rightArm = 60 + 55 * blow;
                a.lean = 18 * blow;
            } else {
                // Aiming: the gun arm straight at the target, the other hand under it.
                a.rightArm = 90;
                a.leftArm = 80;
                a.leftArmIn = 35;
                a.lean = 4;
                a.leftLeg = 12;
                a.rightLeg = -8;
            }
            break;
        }
        case FigurePose::Dead:
            // Thrown back: the arms end up flat on the ground beyond the head.
            a.leftArm = a.rightArm = 175 * f.fall;
            a.leftLeg = 8 * f.fall;
            a.rightLeg = -6 * f.fall;
            break;
    }
    return a;
}

Color Flash(Color c, float hit) {
    const float t = std::clamp(hit, 0.0f, 1.0f) * 0.75f;
    return {c.r + (kHitColor.r - c.r) * t, c.g + (kHitColor.g - c.g) * t, c.b + (kHitColor.b - c.b) * t, c.a};
}

// The body's frame: at the feet, risen by the bob, laid down backwards by the fall (and lifted by
// half its depth on the way, so that it comes to lie on its back rather than half in the ground).
Mat4 BodyFrame(const Figure& f, const Build& b, const Angles& a) {
    const float fall = std::clamp(f.fall, 0.0f, 1.0f);
    return f.placement * glm::translate(Mat4(1), Vec3{0, fall * b.torsoDepth * 0.5f, 0}) *
           glm::rotate(Mat4(1), glm::radians(-90.0f * fall), kRight) *
           glm::translate(Mat4(1), Vec3{0, a.bob, 0});
}

// A limb hanging from `pivot`, swung forward by `forward` degrees and in by `in` degrees.
Mat4 LimbFrame(const Mat4& body, Vec3 pivot, float forward, float in, float side) {
    return body * glm::translate(Mat4(1), pivot) * glm::rotate(Mat4(1), glm::radians(in * side), kUp) *
           glm::rotate(Mat4(1), glm::radians(-forward), kRight);
}

Mat4 UpperBody(const Mat4& body, const Build& b, const Angles& a) {
    return body * glm::translate(Mat4(1), Vec3{0, b.hip, 0}) *
           glm::rotate(Mat4(1), glm::radians(a.lean), kRight);
}

// An arm hanging from its shoulder: the right one (+X) for `side` -1, the left one for +1.
Mat4 ArmFrame(const Mat4& upper, const Build& b, const Angles& a, float side) {
    const Vec3 shoulder{-side * (b.torsoWidth * 0.5f + b.limb * 0.5f), b.shoulder - b.hip - b.limb * 0.4f, 0};
    return side < 0 ? LimbFrame(upper, shoulder, a.rightArm, a.rightArmIn, side)
                    : LimbFrame(upper, shoulder, a.leftArm, a.leftArmIn, side);
}

}  // namespace

FigureColors ColorsOf(FigureKind kind) {
    switch (kind) {
        case FigureKind::Zombie:
            return {{0.44f, 0.53f, 0.38f, 1},
                    {0.36f, 0.38f, 0.31f, 1},
                    {0.27f, 0.25f, 0.22f, 1},
                    {0.44f, 0.53f, 0.38f, 1},
                    {0, 0, 0, 1}};
        case FigureKind::Criminal:
            return {{0.74f, 0.56f, 0.43f, 1},
                    {0.09f, 0.09f, 0.11f, 1},
                    {0.15f, 0.17f, 0.23f, 1},
                    {0.06f, 0.06f, 0.07f, 1},
                    {0.04f, 0.04f, 0.045f, 1}};
        case FigureKind::Player:
            return {{0.74f, 0.56f, 0.43f, 1},
                    {0.3f, 0.35f, 0.22f, 1},
                    {0.24f, 0.23f, 0.19f, 1},
                    {0.22f, 0.26f, 0.16f, 1},
                    {0.1f, 0.1f, 0.1f, 1}};
    }
    return {};
}

void BuildFigure(MeshBuilder& mesh, const Figure& f) {
    const Build b = MeasuresOf(f);
    const Angles a = AnglesOf(f);
    const FigureColors colors = ColorsOf(f.kind);
    const Color skin = Flash(colors.skin, f.hitFlash), top = Flash(colors.top, f.hitFlash),
                legs = Flash(colors.legs, f.hitFlash), headwear = Flash(colors.headwear, f.hitFlash);
    auto box = [&](const Mat4& frame, Vec3 centre, Vec3 size, Color color) {
        mesh.Box(frame * glm::scale(glm::translate(Mat4(1), centre), size), color);
    };

    const Mat4 body = BodyFrame(f, b, a);
    const float legX = b.torsoWidth * 0.25f;
    const Vec3 legSize{b.limb * 1.15f, b.legLength, b.limb * 1.2f};
    box(LimbFrame(body, {-legX, b.hip, 0}, a.leftLeg, 0, 1), {0, -b.legLength * 0.5f, 0}, legSize, legs);
    box(LimbFrame(body, {legX, b.hip, 0}, a.rightLeg, 0, -1), {0, -b.legLength * 0.5f, 0}, legSize, legs);

    const Mat4 upper = UpperBody(body, b, a);
    const float torsoHeight = b.shoulder - b.hip;
    box(upper, {0, torsoHeight * 0.5f, 0}, {b.torsoWidth, torsoHeight, b.torsoDepth}, top);
    box(upper, {0, torsoHeight + 0.03f, 0}, {b.limb * 0.9f, 0.08f, b.limb * 0.9f}, skin);  // the neck

    const Vec3 headCentre{0, f.height - f.headRadius - b.hip, f.kind == FigureKind::Zombie ? 0.05f : 0.0f};
    box(upper, headCentre, Vec3{b.head}, skin);
    const Color eyes =
        f.kind == FigureKind::Zombie ? Color{0.75f, 0.85f, 0.2f, 1} : Color{0.08f, 0.06f, 0.05f, 1};
    for (float side : {-1.0f, 1.0f})
        box(upper, headCentre + Vec3{side * b.head * 0.22f, b.head * 0.1f, b.head * 0.5f},
            {b.head * 0.16f, b.head * 0.1f, 0.02f}, eyes);
    if (f.kind != FigureKind::Zombie) {
        // A beanie or a helmet, coming down the back of the head, so that a back reads as one.
        box(upper, headCentre + Vec3{0, b.head * 0.42f, 0}, {b.head * 1.08f, b.head * 0.3f, b.head * 1.08f},
            headwear);
        box(upper, headCentre + Vec3{0, b.head * 0.1f, -b.head * 0.46f},
            {b.head * 1.04f, b.head * 0.5f, b.head * 0.14f}, headwear);
    }
    if (f.kind == FigureKind::Player)  // the pack on the back
        box(upper, {0, torsoHeight * 0.55f, -b.torsoDepth * 0.5f - 0.07f},
            {b.torsoWidth * 0.7f, torsoHeight * 0.6f, 0.14f},
            Flash(Color{colors.top.r * 0.8f, colors.top.g * 0.8f, colors.top.b * 0.8f, 1}, f.hitFlash));

    const Vec3 armSize{b.limb, b.armLength, b.limb};
    const Mat4 leftArm = ArmFrame(upper, b, a, 1), rightArm = ArmFrame(upper, b, a, -1);
    box(leftArm, {0, -b.armLength * 0.42f, 0}, armSize * Vec3{1, 0.84f, 1}, top);
    box(rightArm, {0, -b.armLength * 0.42f, 0}, armSize * Vec3{1, 0.84f, 1}, top);
    box(leftArm, {0, -b.armLength * 0.92f, 0}, {b.limb * 0.9f, b.armLength * 0.16f, b.limb * 0.9f}, skin);
    box(rightArm, {0, -b.armLength * 0.92f, 0}, {b.limb * 0.9f, b.armLength * 0.16f, b.limb * 0.9f}, skin);

    if (f.kind == FigureKind::Criminal) {
        const Mat4 hand = FigureHand(f);
        box(hand, {0, 0.03f, 0.07f}, {0.045f, 0.06f, 0.2f}, colors.gun);
        box(hand, {0, -0.02f, 0.0f}, {0.04f, 0.1f, 0.05f}, colors.gun);
    }
}

Mat4 FigureHand(const Figure& f) {
    const Build b = MeasuresOf(f);
    const Angles a = AnglesOf(f);
    return ArmFrame(UpperBody(BodyFrame(f, b, a), b, a), b, a, -1) *
           glm::translate(Mat4(1), Vec3{0, -b.armLength, 0}) *
           glm::rotate(Mat4(1), glm::radians(90.0f), kRight);
}

Vec3 FigureMuzzle(const Figure& f) {
    return Vec3(FigureHand(f) * glm::vec4(0, 0.03f, 0.2f, 1));
}

}  // namespace velmora::app
