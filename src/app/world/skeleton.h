// The people's skeleton and their animations, as data (assets/animations.json): bones with their
// joints and the rigid part each carries, and clips of keyed joint angles per kind (idle, walk,
// run, shoot or strike, a flinch when hit, a fall that ends on the ground). Evaluating a clip
// gives every bone's placement; the figures hang their parts on those.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/core/math.h"

namespace velmora::app {

struct Bone {
    std::string name;
    int parent = -1;      // index of the bone it hangs from; -1 for the root
    Vec3 joint{0, 0, 0};  // where it turns, from its parent's joint, metres on a 1.8 m figure
    Vec3 partCentre{0, 0, 0}, partSize{0, 0, 0};  // the rigid part it carries, from its joint
    float side = 0;     // -1 left, +1 right, 0 the body's middle: a spread (z) turns it away from the middle
    float hanging = 1;  // -1 when the part points down from its joint: a bend (x) then swings it forward
};

// One key of a clip: the angles (degrees: x bend forward, y twist, z spread outward) of the bones
// it names, and the root's lift (metres) and fall backwards (degrees).
struct ClipKey {
    float time = 0;  // 0..1 of the clip
    std::map<int, Vec3> angles;
    Vec3 rootOffset{0, 0, 0};
    float rootPitch = 0;
};

struct Clip {
    std::string name;
    bool loop = true;
    bool ease = false;          // ease in and out between keys (one-off moves)
    std::vector<ClipKey> keys;  // by time
};

// Every bone's turn and the root's placement at one moment.
struct Pose {
    std::vector<Vec3> angles;  // per bone, degrees
    Vec3 rootOffset{0, 0, 0};
    float rootPitch = 0;
};

class AnimationSet {
  public:
    // From the file's JSON; `error` lists what is wrong (unknown bones, bad numbers), empty when
    // nothing is. What is wrong is left out; the rest stays usable.
    static AnimationSet Parse(const nlohmann::json& file, std::string* error);
    // The game's own set, read once (an empty set, and a log line, when the file is unreadable).
    static const AnimationSet& Game();

    const std::vector<Bone>& bones() const { return bones_; }
    int BoneIndex(const std::string& name) const;
    // The clip named `name` ("zombie.walk"), or null.
    const Clip* Find(const std::string& name) const;
    const std::map<std::string, Clip>& clips() const { return clips_; }

    // The clip's pose at `t` (0..1 of it; a looping clip wraps, a one-off holds its ends).
    Pose Sample(const Clip& clip, float t) const;
    // `base` with `layer`'s angles added at `weight` (a flinch on top of a walk).
    static void Add(Pose& base, const Pose& layer, float weight);
    // Each bone's placement (its joint and axes) for a figure standing at `placement` (feet),
    // `scale` times the 1.8 m figure.
    void Place(const Pose& pose, const Mat4& placement, float scale, float width,
               std::vector<Mat4>& bones) const;

  private:
    std::vector<Bone> bones_;
    std::map<std::string, Clip> clips_;
};

}  // namespace velmora::app
