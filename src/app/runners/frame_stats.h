// How long frames took, kept per scene (in the order the scenes were first seen) for --frame-stats:
// the mean of each part of a frame, the 95th percentile and the worst. A frame is the game's frame,
// the layout, the drawing and the swap (headless: the game's frame alone); the bot's thinking,
// when it plays, is measured beside it and left out.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "app/window/frontend.h"
#include "app/world/view.h"

namespace velmora::app {

class FrameStats {
  public:
    // One frame of `scene` with the times the front end measured for it.
    void Add(const std::string& scene, const FrameTimes& times);
    // What the world view drew in the frame (nothing when it drew no world).
    void AddWorld(const WorldViewStats& world);
    // One line per scene: "velmora: SCENE: N frames at WxH; mean ..., p95 ..., worst ...";
    // headless (a size of 0) "N frames headless"; and one for the world's frames: draw calls,
    // triangles, the CPU time of making their geometry.
    void Print(std::ostream& out, int width, int height, int frameRateCap) const;

  private:
    struct Totals {
        std::string scene;
        int64_t frames = 0;
        double frameMs = 0, layoutMs = 0, renderMs = 0, gameMs = 0, swapMs = 0, botMs = 0, worstMs = 0;
        std::vector<float> samples;  // each frame's time, for the percentiles
    };
    std::vector<Totals> scenes_;
    struct World {
        int64_t frames = 0;
        double drawCalls = 0, triangles = 0, buildMs = 0;
        int maxDrawCalls = 0, maxTriangles = 0, maxParts = 0, maxEffects = 0;
        size_t gpuBytes = 0;
        std::vector<float> buildSamples;
    } world_;
};

// The frame time that `share` of the frames stay within (0.95: the 95th percentile); 0 for none.
double Percentile(std::vector<float> samples, double share);

}  // namespace velmora::app
