// Reading, sampling and placing the skeleton's animations.
#include "app/world/skeleton.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "scenes/scene_builder.h"

namespace velmora::app {
namespace {

bool ReadVec3(const nlohmann::json& j, Vec3* out) {
    if (!j.is_array() || j.size() != 3) return false;
    for (size_t i = 0; i < 3; ++i)
        if (!j[i].is_number()) return false;
    *out = {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
    return true;
}

Vec3 Lerp(Vec3 a, Vec3 b, float t) {
    return a + (b - a) * t;
}

}  // namespace

int AnimationSet::BoneIndex(const std::string& name) const {
    for (size_t i = 0; i < bones_.size(); ++i)
        if (bones_[i].name == name) return static_cast<int>(i);
    return -1;
}

const Clip* AnimationSet::Find(const std::string& name) const {
    const auto it = clips_.find(name);
    return it == clips_.end() ? nullptr : &it->second;
}

AnimationSet AnimationSet::Parse(const nlohmann::json& file, std::string* error) {
    AnimationSet set;
    std::string problems;
    const auto bones = file.find("bones");
    if (bones == file.end() || !bones->is_array()) {
        if (error) *error = "bones must be a list";
        return set;
    }
    for (const auto& b : *bones) {
        Bone bone;
        bone.name = b.value("name", "");
        const std::string parent = b.value("parent", "");
        bone.parent = parent.empty() ? -1 : set.BoneIndex(parent);
        if (bone.name.empty() || (!parent.empty() && bone.parent < 0)) {
            problems += "bone " + bone.name + " has no known parent " + parent + "; ";
            continue;
        }
        if (!ReadVec3(b.value("joint", nlohmann::json::array({0, 0, 0})), &bone.joint) ||
            !ReadVec3(b.value("part", nlohmann::json::array({0, 0, 0})), &bone.partCentre) ||
            !ReadVec3(b.value("size", nlohmann::json::array({0, 0, 0})), &bone.partSize)) {
            problems += "bone " + bone.name + " has a joint, part or size that is not three numbers; ";
            continue;
        }
        // A bone on one side of the body spreads away from the middle; its children with it.
        bone.side = bone.joint.x > 0.01f ? 1.0f : bone.joint.x < -0.01f ? -1.0f : 0.0f;
        if (bone.side == 0 && bone.parent >= 0) bone.side = set.bones_[static_cast<size_t>(bone.parent)].side;
        bone.hanging = bone.partCentre.y < 0 ? -1.0f : 1.0f;
        set.bones_.push_back(bone);
    }
    const auto clips = file.find("clips");
    if (clips == file.end() || !clips->is_object()) {
        if (error) *error = problems + "clips must be an object";
        return set;
    }
    for (const auto& [name, c] : clips->items()) {
        Clip clip;
        clip.name = name;
        clip.loop = c.value("loop", true);
        clip.ease = c.value("ease", false);
        bool ok = c.contains("keys") && c["keys"].is_array() && !c["keys"].empty();
        if (!ok) problems += "clip " + name + " has no keys; ";
        const nlohmann::json keys = ok ? c["keys"] : nlohmann::json::array();
        for (const auto& k : keys) {
            ClipKey key;
            key.time = k.value("t", 0.0f);
            if (k.contains("root")) {
                Vec3 root;
                if (ReadVec3(k["root"], &root)) {
                    key.rootOffset = {0, root.x, -root.y};
                    key.rootPitch = -root.z;
                } else {
                    problems += "clip " + name + ": root is not [lift, back, fall]; ";
                }
            }
            const nlohmann::json pose = k.value("pose", nlohmann::json::object());
            for (const auto& [boneName, angles] : pose.items()) {
                const int bone = set.BoneIndex(boneName);
                Vec3 a;
                if (bone < 0) {
                    problems += "clip " + name + " names no bone " + boneName + "; ";
                    ok = false;
                } else if (!ReadVec3(angles, &a)) {
                    problems += "clip " + name + ": " + boneName + " is not three angles; ";
                    ok = false;
                } else {
                    key.angles[bone] = a;
                }
            }
            clip.keys.push_back(std::move(key));
        }
        std::stable_sort(clip.keys.begin(), clip.keys.end(),
                         [](const ClipKey& a, const ClipKey& b) { return a.time < b.time; });
        if (ok) set.clips_[name] = std::move(clip);
    }
    if (error) *error = problems;
    return set;
}

const AnimationSet& AnimationSet::Game() {
    static const AnimationSet set = [] {
        try {
            std::string error;
            AnimationSet s = Parse(scenes::LoadAsset("animations.json"), &error);
            if (!error.empty()) Debug::LogWarning("animations.json: " + error);
            return s;
        } catch (const std::exception& e) {
            Debug::LogWarning(std::string("the animations are not readable, the people stand still: ") +
                              e.what());
            return AnimationSet{};
        }
    }();
    return set;
}

Pose AnimationSet::Sample(const Clip& clip, float t) const {
    Pose pose;
    pose.angles.assign(bones_.size(), Vec3{0, 0, 0});
    if (clip.keys.empty()) return pose;
    t = clip.loop ? t - std::floor(t) : std::clamp(t, 0.0f, 1.0f);
    // The keys either side of t (a loop runs from its last key back round to its first).
    size_t next = 0;
    while (next < clip.keys.size() && clip.keys[next].time <= t) ++next;
    const ClipKey& a = clip.keys[next == 0 ? (clip.loop ? clip.keys.size() - 1 : 0) : next - 1];
    const ClipKey& b = clip.keys[next == clip.keys.size() ? (clip.loop ? 0 : clip.keys.size() - 1) : next];
    float span = b.time - a.time;
    float into = t - a.time;
    if (span <= 0) span += clip.loop ? 1.0f : 0.0f;
    if (into < 0) into += 1.0f;
    float f = span > 1e-5f ? std::clamp(into / span, 0.0f, 1.0f) : 0.0f;
    if (clip.ease) f = f * f * (3 - 2 * f);
    for (size_t i = 0; i < bones_.size(); ++i) {
        const auto ia = a.angles.find(static_cast<int>(i)), ib = b.angles.find(static_cast<int>(i));
        const Vec3 va = ia == a.angles.end() ? Vec3{0, 0, 0} : ia->second;
        const Vec3 vb = ib == b.angles.end() ? Vec3{0, 0, 0} : ib->second;
        pose.angles[i] = Lerp(va, vb, f);
    }
    pose.rootOffset = Lerp(a.rootOffset, b.rootOffset, f);
    pose.rootPitch = a.rootPitch + (b.rootPitch - a.rootPitch) * f;
    return pose;
}

void AnimationSet::Add(Pose& base, const Pose& layer, float weight) {
    for (size_t i = 0; i < base.angles.size() && i < layer.angles.size(); ++i)
        base.angles[i] += layer.angles[i] * weight;
    base.rootOffset += layer.rootOffset * weight;
    base.rootPitch += layer.rootPitch * weight;
}

void AnimationSet::Place(const Pose& pose, const Mat4& placement, float scale, float width,
                         std::vector<Mat4>& out) const {
    out.resize(bones_.size());
    // The root falls backwards about the feet, lifted as it goes so that it comes to lie on its back.
    const Mat4 root = placement * glm::translate(Mat4(1), pose.rootOffset * scale) *
                      glm::rotate(Mat4(1), glm::radians(pose.rootPitch), kRight);
    for (size_t i = 0; i < bones_.size(); ++i) {
        const Bone& b = bones_[i];
        const Vec3 a = i < pose.angles.size() ? pose.angles[i] : Vec3{0, 0, 0};
        const Mat4& parent = b.parent < 0 ? root : out[static_cast<size_t>(b.parent)];
        const Vec3 joint = b.joint * Vec3{width, 1, 1} * scale;
        const float spread = b.side == 0 ? 1.0f : b.side;
        out[i] = parent * glm::translate(Mat4(1), joint) *
                 glm::rotate(Mat4(1), glm::radians(a.y * spread), kUp) *
                 glm::rotate(Mat4(1), glm::radians(a.x * b.hanging), kRight) *
                 glm::rotate(Mat4(1), glm::radians(a.z * spread), kForward);
    }
}

}  // namespace velmora::app
