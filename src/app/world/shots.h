// What shots leave to see for a while: tracers from the muzzle to where the shot went, the
// flashes of enemies' guns, sparks off metal, dust and chips off stone, a spray of blood off a
// body and a pool under it, a mark on the wall a shot struck, and a grenade's blast with its
// fireball, smoke, flying debris, scorch and the shake of the view. Kept in fixed rings, so that
// a long fight allocates nothing and no frame draws more than `kMaxVertices`.
#pragma once

#include <array>

#include "app/world/mesh.h"
#include "platform/core/math.h"

namespace velmora::app {

// What a shot struck, for what flies off it.
enum class Struck { Nothing, Flesh, Metal, Stone };

class ShotEffects {
  public:
    static constexpr double kTracerSeconds = 0.06;
    static constexpr double kFlashSeconds = 0.06;
    static constexpr double kPuffSeconds = 0.3;
    static constexpr double kSparkSeconds = 0.18;
    static constexpr double kDustSeconds = 0.7;
    static constexpr double kMarkSeconds = 12;
    static constexpr double kBloodSeconds = 20;
    static constexpr double kBlastSeconds = 0.6;
    static constexpr double kSmokeSeconds = 3.5;
    static constexpr double kDebrisSeconds = 2.2;
    static constexpr double kShakeSeconds = 0.5;
    static constexpr double kShellSeconds = 3;
    static constexpr int kDebrisPerBlast = 14;
    static constexpr int kSparksPerHit = 6;
    // The most vertices one frame's effects can make, whatever the fight.
    static const size_t kMaxVertices;

    // A shot from `muzzle` that ended at `end` on what it `struck` (with the surface's `normal`
    // there). Times are seconds of game time.
    void AddShot(Vec3 muzzle, Vec3 end, Struck struck, Vec3 normal, double now);
    // A spent case thrown out of a gun at `port` with `velocity` (metres a second).
    void AddShell(Vec3 port, Vec3 velocity, double now);
    // An enemy's gun going off at `muzzle`.
    void AddFlash(Vec3 muzzle, double now);
    // A grenade going off at `centre`, its blast reaching `radius` metres.
    void AddBlast(Vec3 centre, float radius, double now);
    // Forgets everything (a new scene).
    void Clear();

    // Appends what is still to be seen at `now`: the marks, dust, smoke and debris (blended over
    // the world) and the glowing tracers, sparks, flashes and fire (added light), for a camera at
    // `eye` with axes `right`, `up`. `budget` (0..1, the quality preset's) thins the sparks,
    // debris and smoke.
    void Build(MeshBuilder& marks, MeshBuilder& glows, Vec3 eye, Vec3 right, Vec3 up, double now,
               float budget = 1) const;
    // The newest enemy flash still burning at `now`, for its light on the surroundings.
    bool LatestFlash(double now, Vec3* at) const;
    // The newest blast still burning at `now`, and how bright it is (1 at the start).
    bool LatestBlast(double now, Vec3* at, float* strength) const;
    // How hard the view shakes at `eye` (0 still .. 1 at the heart of a fresh blast).
    float Shake(Vec3 eye, double now) const;
    // Effects still to be seen at `now`, for the frame statistics and the caps' test.
    int Live(double now) const;

  private:
    struct Tracer {
        Vec3 from{0, 0, 0}, to{0, 0, 0};
        double time = -1e9;
    };
    struct Hit {
        Vec3 point{0, 0, 0}, normal{0, 1, 0};
        double time = -1e9;
        Struck struck = Struck::Nothing;
        float turn = 0;
        uint32_t seed = 0;
    };
    struct Flash {
        Vec3 at{0, 0, 0};
        double time = -1e9;
    };
    struct Blast {
        Vec3 centre{0, 0, 0};
        float radius = 0;
        double time = -1e9;
        uint32_t seed = 0;
    };
    struct Shell {
        Vec3 port{0, 0, 0}, velocity{0, 0, 0};
        double time = -1e9;
    };
    struct Blood {
        Vec3 at{0, 0, 0};
        float size = 0;
        double time = -1e9;
    };
    std::array<Tracer, 32> tracers_;
    std::array<Blast, 8> blasts_;
    std::array<Hit, 96> hits_;
    std::array<Flash, 32> flashes_;
    std::array<Blood, 32> blood_;
    std::array<Shell, 24> shells_;
    size_t nextTracer_ = 0, nextHit_ = 0, nextFlash_ = 0, nextBlast_ = 0, nextBlood_ = 0, nextShell_ = 0;
};

}  // namespace velmora::app
