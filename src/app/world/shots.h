// What shots leave to see for a moment: tracers from the muzzle to where the shot went, the
// flashes of enemies' guns, a puff where a shot struck and a mark on the wall it struck, and a
// grenade's blast with its smoke and scorch. Kept in fixed rings, so that a long fight allocates
// nothing.
#pragma once

#include <array>

#include "app/world/mesh.h"
#include "platform/core/math.h"

namespace velmora::app {

class ShotEffects {
  public:
    static constexpr double kTracerSeconds = 0.06;
    static constexpr double kFlashSeconds = 0.06;
    static constexpr double kPuffSeconds = 0.3;
    static constexpr double kMarkSeconds = 12;
    static constexpr double kBlastSeconds = 0.6;
    static constexpr double kSmokeSeconds = 2.5;

    // A shot from `muzzle` that ended at `end`; `struck` when it met something there (with the
    // surface's `normal`), `flesh` when that was a body. Times are seconds of game time.
    void AddShot(Vec3 muzzle, Vec3 end, bool struck, Vec3 normal, bool flesh, double now);
    // An enemy's gun going off at `muzzle`.
    void AddFlash(Vec3 muzzle, double now);
    // A grenade going off at `centre`, its blast reaching `radius` metres.
    void AddBlast(Vec3 centre, float radius, double now);
    // Forgets everything (a new scene).
    void Clear();

    // Appends what is still to be seen at `now`: the marks and puffs (blended over the world) and
    // the glowing tracers and flashes (added light), for a camera at `eye` with axes `right`, `up`.
    void Build(MeshBuilder& marks, MeshBuilder& glows, Vec3 eye, Vec3 right, Vec3 up, double now) const;
    // The newest enemy flash still burning at `now`, for its light on the surroundings.
    bool LatestFlash(double now, Vec3* at) const;
    // The newest blast still burning at `now`, and how bright it is (1 at the start).
    bool LatestBlast(double now, Vec3* at, float* strength) const;

  private:
    struct Tracer {
        Vec3 from{0, 0, 0}, to{0, 0, 0};
        double time = -1e9;
    };
    struct Hit {
        Vec3 point{0, 0, 0}, normal{0, 1, 0};
        double time = -1e9;
        bool flesh = false;
        float turn = 0;
    };
    struct Flash {
        Vec3 at{0, 0, 0};
        double time = -1e9;
    };
    struct Blast {
        Vec3 centre{0, 0, 0};
        float radius = 0;
        double time = -1e9;
    };
    std::array<Tracer, 32> tracers_;
    std::array<Blast, 8> blasts_;
    std::array<Hit, 96> hits_;
    std::array<Flash, 32> flashes_;
    size_t nextTracer_ = 0, nextHit_ = 0, nextFlash_ = 0, nextBlast_ = 0;
};

}  // namespace velmora::app
