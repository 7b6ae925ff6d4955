// Keeping and drawing the traces of shots.
#include "app/world/shots.h"

#include <cmath>

namespace velmora::app {
namespace {

// 0 at the start of an effect's life, 1 at its end.
float Age(double now, double time, double seconds) {
    // Subtracts as doubles before narrowing, so short lives stay exact late in a long game.
    // Entries never filled have a time of -1e9 and come out far above 1, which is how the loops
    // below skip them.
    return static_cast<float>((now - time) / seconds);
}

}  // namespace

void ShotEffects::AddShot(Vec3 muzzle, Vec3 end, bool struck, Vec3 normal, bool flesh, double now) {
    // The counter runs on and the remainder picks the slot, so the 33rd tracer overwrites the
    // first.
    tracers_[nextTracer_++ % tracers_.size()] = {muzzle, end, now};
    if (!struck) return;
    Hit& hit = hits_[nextHit_++ % hits_.size()];
    hit.point = end;
    // A normal that is missing or near zero would turn into NaN when normalised, so straight up
    // takes its place.
    hit.normal = glm::length(normal) > 0.5f ? glm::normalize(normal) : kUp;
    hit.time = now;
    hit.flesh = flesh;
    // Spreads the puffs' angles without a random source: the counter has already moved on, so the
    // first hit gets 47 degrees, the second 94 and the eighth 376 - 360 = 16.
    hit.turn = static_cast<float>(nextHit_ * 47 % 360);
}

void ShotEffects::AddFlash(Vec3 muzzle, double now) {
    flashes_[nextFlash_++ % flashes_.size()] = {muzzle, now};
}

void ShotEffects::AddBlast(Vec3 centre, float radius, double now) {
    blasts_[nextBlast_++ % blasts_.size()] = {centre, radius, now};
}

// Default entries count as long expired. The ring counters need no reset, as any slot can be the
// next.
void ShotEffects::Clear() {
    blasts_.fill({});
    tracers_.fill({});
    hits_.fill({});
    flashes_.fill({});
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

// Removes nothing: expired entries are passed over until their slot is reused.
void ShotEffects::Build(MeshBuilder& marks, MeshBuilder& glows, Vec3 eye, Vec3 right, Vec3 up,
                        double now) const {
    for (const Tracer& t : tracers_) {
        const float age = Age(now, t.time, kTracerSeconds);
        if (age < 0 || age > 1) continue;
        // A short streak that flies from the muzzle to where the shot went over the tracer's life.
        const Vec3 along = t.to - t.from;
        const float length = glm::length(along);
        // Also keeps the division by `length` below away from zero.
        if (length < 0.5f) continue;
        // The streak as a share of the path: a 20 m shot gets 4 m, or 0.2, while a 4 m shot gets
        // 1.8 m, or 0.45.
        const float streak = std::min(4.0f, length * 0.45f) / length;
        // Starts a tenth of the way along and arrives at about 64% of the life, then stays at the
        // end.
        const float head = std::min(1.0f, 0.1f + age * 1.4f);
        glows.Beam(t.from + along * std::max(0.0f, head - streak), t.from + along * head, 0.012f, eye,
                   Color{1.0f, 0.85f, 0.5f, 0.85f * (1 - age * 0.5f)});
    }
    for (const Hit& h : hits_) {
        const float age = Age(now, h.time, kMarkSeconds);
        if (age < 0 || age > 1) continue;
        const float puff = Age(now, h.time, kPuffSeconds);
        if (puff <= 1) {
            const Vec3 at = h.point + h.normal * (0.05f + 0.15f * puff);
            const Color color = h.flesh ? Color{0.75f, 0.05f, 0.03f, 0.9f * (1 - puff)}
                                        : Color{0.8f, 0.75f, 0.65f, 0.6f * (1 - puff)};
            marks.Burst(at, 0.08f + 0.22f * puff, right, up, 10, color, h.turn);
        }
        // A mark stays fixed in the world, so a body that moves on gets none.
        if (h.flesh) continue;
        // The mark fades out over the last sixth of its life.
        const float alpha = std::min(1.0f, (1 - age) * 6) * 0.85f;
        const Vec3 n = h.normal;
        // The cross product vanishes for parallel vectors, so a nearly level surface, such as a
        // floor, needs a helper other than up.
        const Vec3 helper = std::fabs(n.y) < 0.9f ? kUp : kRight;
        const Vec3 u = glm::normalize(glm::cross(n, helper)) * 0.07f,
                   v = glm::normalize(glm::cross(n, u)) * 0.07f;
        // Lifted 1 cm so that the mark does not flicker against its surface.
        const Vec3 c = h.point + n * 0.01f;
        marks.Quad(c - u - v, c + u - v, c + u + v, c - u + v, n, Color{0.05f, 0.05f, 0.05f, alpha});
    }
    for (const Blast& b : blasts_) {
        // The mark's 12 s outlast both fire and smoke, so this one test can drop the whole blast.
        const float scorch = Age(now, b.time, kMarkSeconds);
        if (scorch < 0 || scorch > 1) continue;
        // The fire ball swells and dies; the smoke rises and thins; the scorch stays a while.
        const float fire = Age(now, b.time, kBlastSeconds);
        if (fire <= 1) {
            // The square root makes it swell fast and then slow: a 5 m blast starts at 1 m and
            // ends at 3.25 m.
            const float size = b.radius * (0.2f + 0.45f * std::sqrt(fire));
            const Vec3 at = b.centre + kUp * (size * 0.4f);
            // Taken from the start time, so the angle holds still through one blast yet differs
            // between blasts.
            const float turn = static_cast<float>(std::fmod(b.time * 3000.0, 360.0));
            // Light adds up: two passes of each layer burn the core white-hot.
            for (int pass = 0; pass < 2; ++pass) {
                glows.Burst(at, size, right, up, 12, Color{1.0f, 0.55f, 0.15f, 1 - fire}, turn);
                glows.Burst(at, size * 0.55f, right, up, 10, Color{1.0f, 0.9f, 0.6f, 1 - fire}, turn + 20);
            }
        }
        const float smoke = Age(now, b.time, kSmokeSeconds);
        if (smoke <= 1)
            marks.Burst(b.centre + kUp * (0.5f + 2.5f * smoke), b.radius * (0.3f + 0.4f * smoke), right, up,
                        14, Color{0.18f, 0.17f, 0.16f, 0.75f * (1 - smoke)}, 10);
        // Full strength for 10 of the 12 s, then a fade over the last 2.
        const float alpha = std::min(1.0f, (1 - scorch) * 6) * 0.7f;
        marks.Disc(Vec3{b.centre.x, b.centre.y + 0.02f, b.centre.z}, kUp, b.radius * 0.3f, 14,
                   Color{0.03f, 0.03f, 0.03f, alpha}, Surface::Glow);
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
