// The sun's shadow square covers the near part of the view, keeps its size as the view turns,
// and moves only in whole texels.
#include "app/world/sun_shadow.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

namespace velmora {
namespace {

Mat4 CameraAt(Vec3 eye, Vec3 look) {
    return glm::perspective(glm::radians(65.0f), 16.0f / 9, 0.1f, 280.0f) * glm::lookAt(eye, look, kUp);
}

Vec3 Clip(const Mat4& m, Vec3 p) {
    const glm::vec4 c = m * glm::vec4(p, 1);
    return Vec3(c) / c.w;
}

TEST(SunShadowTest, EveryPointTheCameraSeesWithinReachIsInsideTheSquareAndInFrontOfTheSun) {
    const Vec3 toSun = glm::normalize(Vec3{0.49f, 0.79f, 0.37f});
    struct View {
        Vec3 eye, look;
    };
    for (const View& v : {View{{-100, 1.7f, -100}, {-60, 1.0f, -60}}, View{{20, 30, 5}, {0, 0, 0}},
                          View{{0, 1.7f, 0}, {0, 1.7f, 10}}, View{{50, 1.7f, 50}, {50, 60, 51}}}) {
        const Mat4 camera = CameraAt(v.eye, v.look);
        const Mat4 sun = app::FitSunShadow(camera, 0.1f, 280, 60, toSun, 2048);
        const Mat4 inverse = glm::inverse(camera);
        for (float x : {-1.0f, 0.0f, 1.0f})
            for (float y : {-1.0f, 0.0f, 1.0f})
                for (float d : {0.5f, 10.0f, 59.0f}) {
                    // The point of the view ray through (x, y) at distance d from the eye.
                    const glm::vec4 farH = inverse * glm::vec4(x, y, 1, 1);
                    const Vec3 ray = glm::normalize(Vec3(farH) / farH.w - v.eye);
                    const Vec3 s = Clip(sun, v.eye + ray * d);
                    EXPECT_LE(std::fabs(s.x), 1.0f) << x << "," << y << " at " << d;
                    EXPECT_LE(std::fabs(s.y), 1.0f);
                    EXPECT_GT(s.z, -1.0f);
                    EXPECT_LT(s.z, 1.0f);
                }
        // A roof 40 m up and 60 m towards the sun from the view's middle still casts into it.
        const Vec3 roof = v.eye + glm::normalize(v.look - v.eye) * 20.0f + toSun * 60.0f;
        EXPECT_GT(Clip(sun, roof).z, -1.0f);
    }
}

TEST(SunShadowTest, TheSquareKeepsItsSizeAsTheViewTurnsAndMovesInWholeTexels) {
    const Vec3 toSun = glm::normalize(Vec3{0.49f, 0.79f, 0.37f});
    const int size = 1024;
    const Vec3 eye{10, 1.7f, 10};
    const Mat4 a = app::FitSunShadow(CameraAt(eye, eye + Vec3{1, 0, 0}), 0.1f, 280, 45, toSun, size);
    const Mat4 b = app::FitSunShadow(CameraAt(eye, eye + Vec3{0, -0.2f, 1}), 0.1f, 280, 45, toSun, size);
    // The same scale: two world points a metre apart are as far apart in both squares.
    const float spanA = glm::length(Clip(a, {1, 0, 0}) - Clip(a, {0, 0, 0}));
    const float spanB = glm::length(Clip(b, {1, 0, 0}) - Clip(b, {0, 0, 0}));
    EXPECT_NEAR(spanA, spanB, 1e-4f);
    // Moving the camera a little shifts the world's origin by whole texels in the square.
    const Mat4 c = app::FitSunShadow(CameraAt(eye + Vec3{0.37f, 0, 0.11f}, eye + Vec3{1.37f, 0, 0.11f}), 0.1f,
                                     280, 45, toSun, size);
    const Vec3 shift = (Clip(c, {0, 0, 0}) - Clip(a, {0, 0, 0})) * (size * 0.5f);
    EXPECT_NEAR(shift.x, std::round(shift.x), 0.02f);
    EXPECT_NEAR(shift.y, std::round(shift.y), 0.02f);
}

}  // namespace
}  // namespace velmora
