// Frame times per scene.
#include "app/runners/frame_stats.h"

#include <algorithm>
#include <cstdio>

namespace velmora::app {

double Percentile(std::vector<float> samples, double share) {
    if (samples.empty()) return 0;
    const size_t at =
        std::min(samples.size() - 1, static_cast<size_t>(share * static_cast<double>(samples.size())));
    std::nth_element(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(at), samples.end());
    return samples[at];
}

void FrameStats::Add(const std::string& scene, const FrameTimes& t) {
    const double frameMs = t.gameMs + t.layoutMs + t.renderMs + t.swapMs;
    if (scenes_.empty() || scenes_.back().scene != scene) {
        scenes_.emplace_back();
        scenes_.back().scene = scene;
    }
    Totals& totals = scenes_.back();
    ++totals.frames;
    totals.frameMs += frameMs;
    totals.layoutMs += t.layoutMs;
    totals.renderMs += t.renderMs;
    totals.gameMs += t.gameMs;
    totals.swapMs += t.swapMs;
    totals.botMs += t.botMs;
    totals.worstMs = std::max(totals.worstMs, frameMs);
    totals.samples.push_back(static_cast<float>(frameMs));
}

void FrameStats::AddWorld(const WorldViewStats& w) {
    if (!w.drawn) return;
    ++world_.frames;
    world_.drawCalls += w.drawCalls;
    world_.triangles += w.triangles;
    world_.buildMs += w.buildMilliseconds;
    world_.maxDrawCalls = std::max(world_.maxDrawCalls, w.drawCalls);
    world_.maxTriangles = std::max(world_.maxTriangles, w.triangles);
    world_.maxParts = std::max(world_.maxParts, w.parts);
    world_.maxEffects = std::max(world_.maxEffects, w.effects);
    world_.gpuBytes = std::max(world_.gpuBytes, w.gpuBytes);
    world_.buildSamples.push_back(static_cast<float>(w.buildMilliseconds));
}

void FrameStats::Print(std::ostream& out, int width, int height, int frameRateCap) const {
    for (const Totals& totals : scenes_) {
        const double n = static_cast<double>(totals.frames);
        char size[64] = "headless";
        if (width > 0) std::snprintf(size, sizeof size, "at %dx%d", width, height);
        char line[512];
        std::snprintf(
            line, sizeof line,
            "velmora: %s: %lld frames %s; mean %.3f ms (game %.3f, layout %.3f, draw %.3f, swap %.3f), "
            "p95 %.3f ms, worst %.3f ms, %.1f fps uncapped; cap %d fps",
            totals.scene.c_str(), static_cast<long long>(totals.frames), size, totals.frameMs / n,
            totals.gameMs / n, totals.layoutMs / n, totals.renderMs / n, totals.swapMs / n,
            Percentile(totals.samples, 0.95), totals.worstMs,
            totals.frameMs > 0 ? 1000.0 * n / totals.frameMs : 0.0, frameRateCap);
        out << line;
        if (totals.botMs > 0) {
            std::snprintf(line, sizeof line, "; the bot beside it %.3f ms a frame", totals.botMs / n);
            out << line;
        }
        out << "\n";
    }
    if (world_.frames > 0) {
        const double n = static_cast<double>(world_.frames);
        char line[512];
        std::snprintf(
            line, sizeof line,
            "velmora: world: %lld frames; draw calls mean %.0f, most %d; triangles mean %.0f, most %d; "
            "geometry made on the CPU mean %.3f ms, p95 %.3f ms; parts most %d; effects most %d; "
            "buffers and shadow map %.1f MiB\n",
            static_cast<long long>(world_.frames), world_.drawCalls / n, world_.maxDrawCalls,
            world_.triangles / n, world_.maxTriangles, world_.buildMs / n,
            Percentile(world_.buildSamples, 0.95), world_.maxParts, world_.maxEffects,
            static_cast<double>(world_.gpuBytes) / (1024.0 * 1024.0));
        out << line;
    }
}

}  // namespace velmora::app
