// Keeping and drawing the traces of shots.
#include "app/world/shots.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace velmora::app {
namespace {

// 0 at the start of an effect's life, 1 at its end.
float Age(double now, double time, double seconds) {
    // Subtracts as doubles before narrowing, so short lives stay exact late in a long game.
    // Entries never filled have a time of -1e9 and come out far above 1, which is how the loops
    // below skip them.
    return static_cast<float>((now - time) / seconds);
}

// A number 0..1 from an effect's seed and a counter, the same every frame of its life.
float Unit(uint32_t seed, uint32_t i) {
    uint32_t h = seed * 747796405u + i * 2891336453u + 1u;
    h ^= h >> 16;
    h *= 2246822519u;
    h ^= h >> 13;
    return static_cast<float>(h & 0xFFFFFF) / static_cast<float>(0xFFFFFF);
}

// Two axes across `n`.
void Across(Vec3 n, Vec3* u, Vec3* v) {
    const Vec3 helper = std::fabs(n.y) < 0.9f ? kUp : kRight;
    *u = glm::normalize(glm::cross(n, helper));
    *v = glm::normalize(glm::cross(n, *u));
}

constexpr float kGravity = 9.8f;

// The vertices each kind of effect makes at most (see Build), for the frame's cap.
constexpr size_t kTracerVertices = 6;
constexpr size_t kHitVertices = 10 * 6 + 12 * 6 + 4 * 6 + 6;  // puff, dust or sparks, chips, mark
constexpr size_t kBloodVertices = 12 * 3 + 2 * 8 * 3;
constexpr size_t kBlastVertices = 2 * (16 + 24) * 6 + 12 * 6 + 3 * 14 * 6 +
                                  ShotEffects::kDebrisPerBlast * 36 + 14 * 3;  // fire, smoke, debris, scorch
constexpr size_t kFlashVertices = (8 + 6) * 6;
constexpr size_t kShellVertices = 36;

}  // namespace

const size_t ShotEffects::kMaxVertices = 32 * kTracerVertices + 96 * kHitVertices + 32 * kBloodVertices +
                                         8 * kBlastVertices + 32 * kFlashVertices + 24 * kShellVertices;

void ShotEffects::AddShot(Vec3 muzzle, Vec3 end, Struck struck, Vec3 normal, double now) {
    tracers_[nextTracer_++ % tracers_.size()] = {muzzle, end, now};
    if (struck == Struck::Nothing) return;
    Hit& hit = hits_[nextHit_++ % hits_.size()];
    hit.point = end;
    hit.normal = glm::length(normal) > 0.5f ? glm::normalize(normal) : kUp;
    hit.time = now;
    hit.struck = struck;
    hit.turn = static_cast<float>(nextHit_ * 47 % 360);
    hit.seed = static_cast<uint32_t>(nextHit_);
    if (struck == Struck::Flesh) {
        // Blood runs to the ground under the body.
        Blood& b = blood_[nextBlood_++ % blood_.size()];
        b.at = {end.x + (Unit(hit.seed, 1) - 0.5f) * 0.5f, 0.02f, end.z + (Unit(hit.seed, 2) - 0.5f) * 0.5f};
        b.size = 0.25f + 0.3f * Unit(hit.seed, 3);
        b.time = now;
    }
}

void ShotEffects::AddShell(Vec3 port, Vec3 velocity, double now) {
    shells_[nextShell_++ % shells_.size()] = {port, velocity, now};
}

void ShotEffects::AddFlash(Vec3 muzzle, double now) {
    flashes_[nextFlash_++ % flashes_.size()] = {muzzle, now};
}

void ShotEffects::AddBlast(Vec3 centre, float radius, double now) {
    blasts_[nextBlast_ % blasts_.size()] = {centre, radius, now,
                                            static_cast<uint32_t>(nextBlast_ * 7919 + 13)};
    ++nextBlast_;
}

void ShotEffects::Clear() {
    blasts_.fill({});
    tracers_.fill({});
    hits_.fill({});
    flashes_.fill({});
    blood_.fill({});
    shells_.fill({});
}

bool ShotEffects::LatestFlash(double now, Vec3* at) const {
    const Flash* latest = nullptr;
    for (const Flash& f : flashes_) {
        const float age = Age(now, f.time, kFlashSeconds);
        if (age >= 0 && age <= 1 && (!latest || f.time > latest->time)) latest = &f;
    }
    if (latest && at) *at = latest->at;
    return latest != nullptr;
}

bool ShotEffects::LatestBlast(double now, Vec3* at, float* strength) const {
    const Blast* latest = nullptr;
    for (const Blast& b : blasts_) {
        const float age = Age(now, b.time, kBlastSeconds);
        if (age >= 0 && age <= 1 && (!latest || b.time > latest->time)) latest = &b;
    }
    if (!latest) return false;
    if (at) *at = latest->centre;
    if (strength) *strength = 1 - Age(now, latest->time, kBlastSeconds);
    return true;
}

float ShotEffects::Shake(Vec3 eye, double now) const {
    float shake = 0;
    for (const Blast& b : blasts_) {
        const float age = Age(now, b.time, kShakeSeconds);
        if (age < 0 || age > 1) continue;
        const float near =
            std::clamp(1 - glm::distance(eye, b.centre) / std::max(b.radius * 5, 1.0f), 0.0f, 1.0f);
        shake = std::max(shake, (1 - age) * (1 - age) * near);
    }
    return shake;
}

int ShotEffects::Live(double now) const {
    int n = 0;
    const auto live = [&](double time, double seconds) {
        const float age = Age(now, time, seconds);
        n += age >= 0 && age <= 1 ? 1 : 0;
    };
    for (const Tracer& t : tracers_) live(t.time, kTracerSeconds);
    for (const Hit& h : hits_) live(h.time, kMarkSeconds);
    for (const Blood& b : blood_) live(b.time, kBloodSeconds);
    for (const Blast& b : blasts_) live(b.time, kMarkSeconds);
    for (const Flash& f : flashes_) live(f.time, kFlashSeconds);
    for (const Shell& s : shells_) live(s.time, kShellSeconds);
    return n;
}

void ShotEffects::Build(MeshBuilder& marks, MeshBuilder& glows, Vec3 eye, Vec3 right, Vec3 up, double now,
                        float budget) const {
    budget = std::clamp(budget, 0.0f, 1.0f);
    for (const Tracer& t : tracers_) {
        const float age = Age(now, t.time, kTracerSeconds);
        if (age < 0 || age > 1) continue;
        // A short streak that flies from the muzzle to where the shot went over the tracer's life.
        const Vec3 along = t.to - t.from;
        const float length = glm::length(along);
        if (length < 0.5f) continue;
        const float streak = std::min(4.0f, length * 0.45f) / length;
        const float head = std::min(1.0f, 0.1f + age * 1.4f);
        glows.Beam(t.from + along * std::max(0.0f, head - streak), t.from + along * head, 0.012f, eye,
                   Color{1.0f, 0.85f, 0.5f, 0.85f * (1 - age * 0.5f)});
    }
    for (const Hit& h : hits_) {
        const float age = Age(now, h.time, kMarkSeconds);
        if (age < 0 || age > 1) continue;
        const float puff = Age(now, h.time, kPuffSeconds);
        const bool flesh = h.struck == Struck::Flesh;
        if (puff <= 1) {
            const Vec3 at = h.point + h.normal * (0.05f + 0.15f * puff);
            const Color color = flesh ? Color{0.6f, 0.03f, 0.02f, 0.95f * (1 - puff)}
                                      : Color{0.8f, 0.75f, 0.65f, 0.6f * (1 - puff)};
            marks.Burst(at, (flesh ? 0.12f : 0.08f) + 0.22f * puff, right, up, 10, color, h.turn);
        }
        Vec3 u, v;
        Across(h.normal, &u, &v);
        if (h.struck == Struck::Metal) {
            // Sparks: short bright streaks thrown off the surface, falling as they fly.
            const float spark = Age(now, h.time, kSparkSeconds);
            if (spark <= 1) {
                const int sparks = std::max(1, static_cast<int>(std::lround(kSparksPerHit * budget)));
                const float t = spark * static_cast<float>(kSparkSeconds);
                for (int i = 0; i < sparks; ++i) {
                    const Vec3 dir = glm::normalize(h.normal + u * (Unit(h.seed, 10 + i) * 2 - 1) +
                                                    v * (Unit(h.seed, 20 + i) * 2 - 1));
                    const float speed = 4 + 5 * Unit(h.seed, 30 + i);
                    const Vec3 at = h.point + dir * (speed * t) - kUp * (0.5f * kGravity * t * t);
                    glows.Beam(at - dir * 0.08f, at + dir * 0.08f, 0.015f, eye,
                               Color{1.0f, 0.8f, 0.4f, 1 - spark});
                }
                glows.Burst(h.point + h.normal * 0.03f, 0.12f * (1 - spark), right, up, 6,
                            Color{1.0f, 0.85f, 0.5f, 1 - spark}, h.turn);
            }
        } else if (h.struck == Struck::Stone) {
            // Dust that drifts and spreads, and chips thrown off.
            const float dust = Age(now, h.time, kDustSeconds);
            if (dust <= 1) {
                marks.Burst(h.point + h.normal * (0.1f + 0.3f * dust) + kUp * (0.15f * dust),
                            0.12f + 0.35f * dust, right, up, 12,
                            Color{0.62f, 0.58f, 0.52f, 0.55f * (1 - dust)}, h.turn + 15);
                const float t = dust * static_cast<float>(kDustSeconds) * 0.6f;
                for (int i = 0; i < 4; ++i) {
                    const Vec3 dir = glm::normalize(h.normal * 1.5f + u * (Unit(h.seed, 40 + i) * 2 - 1) +
                                                    v * (Unit(h.seed, 50 + i) * 2 - 1));
                    const Vec3 at = h.point + dir * (2.5f * t) - kUp * (0.5f * kGravity * t * t);
                    marks.Sprite(at, 0.018f, right, up, Color{0.25f, 0.23f, 0.2f, 1 - dust}, h.turn + 30 * i);
                }
            }
        }
        if (flesh) continue;
        // The mark fades out over the last sixth of its life.
        const float alpha = std::min(1.0f, (1 - age) * 6) * 0.85f;
        const Vec3 c = h.point + h.normal * 0.01f;
        const Vec3 su = u * 0.07f, sv = v * 0.07f;
        marks.Quad(c - su - sv, c + su - sv, c + su + sv, c - su + sv, h.normal,
                   Color{0.05f, 0.05f, 0.05f, alpha});
    }
    for (const Blood& b : blood_) {
        const float age = Age(now, b.time, kBloodSeconds);
        if (age < 0 || age > 1) continue;
        // A pool that spreads for a moment, with splashes beside it, drying away at the end.
        const float spread = std::min(1.0f, age * static_cast<float>(kBloodSeconds) / 1.5f);
        const float alpha = std::min(1.0f, (1 - age) * 5) * 0.85f;
        const Color red{0.32f, 0.02f, 0.015f, alpha};
        marks.Disc(b.at, kUp, b.size * (0.4f + 0.6f * std::sqrt(spread)), 12, red, Surface::Glow);
        for (int i = 0; i < 2; ++i) {
            const float a = 6.2831853f * Unit(static_cast<uint32_t>(b.time * 1000), static_cast<uint32_t>(i));
            marks.Disc(b.at + Vec3{std::cos(a), 0, std::sin(a)} * (b.size * 1.3f), kUp, b.size * 0.22f, 8,
                       red, Surface::Glow);
        }
    }
    for (const Blast& b : blasts_) {
        const float scorch = Age(now, b.time, kMarkSeconds);
        if (scorch < 0 || scorch > 1) continue;
        // The fire ball swells and dies; the smoke rises and thins; the debris flies and falls;
        // the scorch stays a while.
        const float fire = Age(now, b.time, kBlastSeconds);
        if (fire <= 1) {
            // A ball of fire: a white-hot heart in an orange ball with ragged tongues round it.
            const float size = b.radius * (0.3f + 0.4f * std::sqrt(fire));
            const Vec3 at = b.centre + kUp * (size * 0.5f);
            const float turn = static_cast<float>(std::fmod(b.time * 3000.0, 360.0));
            for (int pass = 0; pass < 2; ++pass) {
                glows.Burst(at, size, right, up, 16, Color{1.0f, 0.45f, 0.1f, 1 - fire}, turn + 11 * pass);
                glows.Burst(at, size * 0.65f, right, up, 24, Color{1.0f, 0.8f, 0.4f, 1 - fire}, turn + 20);
            }
            glows.Burst(at, size * 0.35f, right, up, 12, Color{1.0f, 1.0f, 0.9f, 1 - fire}, turn + 40);
        }
        const float smoke = Age(now, b.time, kSmokeSeconds);
        const int puffs = budget < 0.5f ? 1 : 3;
        if (smoke <= 1)
            for (int i = 0; i < puffs; ++i) {
                const float lag = 0.15f * static_cast<float>(i);
                const float s = std::clamp(smoke - lag * 0.3f, 0.0f, 1.0f);
                const Vec3 drift{(Unit(b.seed, 60 + i) - 0.5f) * 2, 0, (Unit(b.seed, 70 + i) - 0.5f) * 2};
                marks.Burst(b.centre + kUp * (0.6f + 3.5f * s + 0.6f * static_cast<float>(i)) + drift * s,
                            b.radius * (0.3f + 0.55f * s), right, up, 14,
                            Color{0.16f, 0.15f, 0.14f, 0.7f * (1 - s) * (1 - 0.2f * static_cast<float>(i))},
                            10 + 40 * static_cast<float>(i));
            }
        const float flight = Age(now, b.time, kDebrisSeconds);
        if (flight <= 1) {
            const int pieces = std::max(3, static_cast<int>(std::lround(kDebrisPerBlast * budget)));
            const float t = flight * static_cast<float>(kDebrisSeconds);
            for (int i = 0; i < pieces; ++i) {
                const float a = 6.2831853f * Unit(b.seed, 100 + i);
                const float lift = 4 + 6 * Unit(b.seed, 120 + i), out = 3 + 6 * Unit(b.seed, 140 + i);
                // Thrown up and out, it falls back and then lies where it landed.
                const float landed = (lift + std::sqrt(lift * lift + 2 * kGravity * 0.3f)) / kGravity;
                const float tt = std::min(t, landed);
                const Vec3 at =
                    b.centre + Vec3{std::cos(a) * out * tt, 0.3f + lift * tt - 0.5f * kGravity * tt * tt,
                                    std::sin(a) * out * tt};
                const float spin =
                    t < landed ? t * 720 * Unit(b.seed, 160 + i) : landed * 720 * Unit(b.seed, 160 + i);
                const float s = 0.08f + 0.12f * Unit(b.seed, 180 + i);
                marks.Box(glm::translate(Mat4(1), Vec3{at.x, std::max(at.y, s * 0.3f), at.z}) *
                              glm::rotate(Mat4(1), glm::radians(spin),
                                          glm::normalize(Vec3{1, Unit(b.seed, i), 0.3f})) *
                              glm::scale(Mat4(1), Vec3{s, s * 0.6f, s * 1.3f}),
                          i % 3 ? Color{0.2f, 0.18f, 0.16f, 1} : Color{0.45f, 0.42f, 0.38f, 1});
            }
        }
        const float alpha = std::min(1.0f, (1 - scorch) * 6) * 0.75f;
        marks.Disc(Vec3{b.centre.x, b.centre.y + 0.02f, b.centre.z}, kUp, b.radius * 0.35f, 14,
                   Color{0.03f, 0.03f, 0.03f, alpha}, Surface::Glow);
    }
    for (const Shell& s : shells_) {
        const float age = Age(now, s.time, kShellSeconds);
        if (age < 0 || age > 1) continue;
        // Brass tumbling along its throw until it lands, then lying on the ground.
        const float t = age * static_cast<float>(kShellSeconds);
        const float vy = s.velocity.y, y0 = s.port.y;
        const float landed = (vy + std::sqrt(vy * vy + 2 * kGravity * std::max(y0 - 0.01f, 0.0f))) / kGravity;
        const float tt = std::min(t, landed);
        const Vec3 at{s.port.x + s.velocity.x * tt, std::max(0.01f, y0 + vy * tt - 0.5f * kGravity * tt * tt),
                      s.port.z + s.velocity.z * tt};
        const float spin = 1440 * tt;
        marks.Box(glm::translate(Mat4(1), at) *
                      glm::rotate(Mat4(1), glm::radians(spin), glm::normalize(s.velocity + kUp)) *
                      glm::scale(Mat4(1), Vec3{0.012f, 0.012f, 0.03f}),
                  Color{0.8f, 0.6f, 0.25f, 1});
    }
    for (const Flash& f : flashes_) {
        const float age = Age(now, f.time, kFlashSeconds);
        if (age < 0 || age > 1) continue;
        const float turn = static_cast<float>(std::fmod(f.time * 5000.0, 360.0));
        glows.Burst(f.at, 0.2f * (1.2f - age * 0.5f), right, up, 8, Color{1.0f, 0.75f, 0.3f, 0.95f}, turn);
        glows.Burst(f.at, 0.08f, right, up, 6, Color{1.0f, 0.97f, 0.8f, 1.0f}, turn + 30);
    }
}

}  // namespace velmora::app
