// The shots' effects in a grenade-heavy fight: however many grenades and shots, a frame draws no
// more than the effects' cap, the newest blast is the one that burns and shakes, and the blood,
// scorch and debris are where the fight left them.
#include "app/world/shots.h"

#include <gtest/gtest.h>

#include <vector>

namespace velmora {
namespace {

TEST(ShotEffectsTest, AGrenadeHeavyFightStaysWithinTheCapAndTheNewestBlastBurnsAndShakes) {
    app::ShotEffects effects;
    std::vector<app::WorldVertex> marks, glows;
    size_t most = 0;
    int mostLive = 0;
    const Vec3 eye{0, 1.7f, 0};
    // Ten seconds at 60 frames a second: a grenade every 0.2 s, a burst of eight shots every
    // frame on stone, metal and bodies in turn, a case thrown out with each burst.
    for (int frame = 0; frame < 600; ++frame) {
        const double now = frame / 60.0;
        if (frame % 12 == 0) effects.AddBlast({static_cast<float>(frame % 40) - 20, 0, 8}, 6, now);
        for (int shot = 0; shot < 8; ++shot) {
            const app::Struck struck = static_cast<app::Struck>(shot % 4);
            effects.AddShot(eye, {static_cast<float>(shot), 1, 10}, struck, {0, 0, -1}, now);
        }
        effects.AddFlash({3, 1.5f, 9}, now);
        effects.AddShell({0.2f, 1.5f, 0.3f}, {2, 1.5f, 0}, now);
        marks.clear();
        glows.clear();
        app::MeshBuilder m(marks), g(glows);
        effects.Build(m, g, eye, kRight, kUp, now);
        most = std::max(most, marks.size() + glows.size());
        mostLive = std::max(mostLive, effects.Live(now));
    }
    EXPECT_LE(most, app::ShotEffects::kMaxVertices);
    EXPECT_GT(most, app::ShotEffects::kMaxVertices / 4) << "the fight was not heavy enough to test the cap";
    EXPECT_LE(mostLive, 32 + 96 + 32 + 8 + 32 + 24);

    // The newest grenade burns and shakes the view nearby; far away the view keeps still.
    const double now = 600 / 60.0;
    effects.AddBlast({50, 0, 50}, 6, now);
    Vec3 at;
    float strength = 0;
    ASSERT_TRUE(effects.LatestBlast(now + 0.1, &at, &strength));
    EXPECT_EQ(at, (Vec3{50, 0, 50}));
    EXPECT_GT(strength, 0.5f);
    EXPECT_GT(effects.Shake({50, 1.7f, 52}, now + 0.05), 0.5f);
    EXPECT_EQ(effects.Shake({50, 1.7f, 52}, now + 1.0), 0.0f);
    // (The blasts of the fight at z = 8 are still shaking a view near them at that moment.)
    EXPECT_EQ(effects.Shake({-120, 1.7f, -120}, now + 0.05), 0.0f);

    // A quiet spell later only the lasting traces are left: marks, blood, scorches, and the debris
    // lying where it fell (drawn below knee height).
    marks.clear();
    glows.clear();
    app::MeshBuilder m(marks), g(glows);
    effects.Build(m, g, eye, kRight, kUp, now + 5);
    EXPECT_TRUE(glows.empty()) << "no fire, sparks or tracers are left";
    EXPECT_FALSE(marks.empty());
    for (const app::WorldVertex& v : marks) EXPECT_LT(v.position.y, 1.2f);
    effects.Clear();
    EXPECT_EQ(effects.Live(now), 0);
}

}  // namespace
}  // namespace velmora
