// The OpenGL side of the world view: its shaders (sun, sky light, fog, paving and windows, the
// flash of a shot lighting what is near), the city's static buffer, the per-frame buffer of
// everything that moves, and the sky.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/world/mesh.h"
#include "platform/core/math.h"

namespace velmora::app {

// The light and the air of a frame.
struct WorldLook {
    Vec3 eye{0, 0, 0};  // the camera, world metres
    Vec3 toSun = glm::normalize(Vec3{0.5f, 0.78f, 0.38f});
    Vec3 fogColor{0.7f, 0.76f, 0.82f};
    float fogDensity = 0.008f;  // per metre, squared fog (1 - e^-(d k)^2)
    bool detail = true;         // windows on the walls and lines on the ground
    Vec3 flashAt{0, 0, 0};      // a muzzle flash lighting its surroundings...
    float flashPower = 0;       // ...this strongly (0: none)
};

// A run of vertices in a buffer.
struct VertexRange {
    int first = 0;
    int count = 0;
};

// How a run of triangles is drawn: solid (backs culled, or both sides for models that are not
// closed), blended over what is behind, or added to it as light.
enum class Blend { Opaque, OpaqueTwoSided, Alpha, Additive };

class WorldRenderer {
  public:
    WorldRenderer() = default;
    ~WorldRenderer();
    WorldRenderer(const WorldRenderer&) = delete;
    WorldRenderer& operator=(const WorldRenderer&) = delete;

    // Needs the GL context current. False (and `error` set) when the shaders do not build.
    bool Init(std::string* error);

    // The city's geometry, kept until the next upload.
    void UploadStatic(const std::vector<WorldVertex>& vertices);
    // This frame's moving geometry; the buffer grows as needed and is reused.
    void UploadDynamic(const std::vector<WorldVertex>& vertices);

    // Starts drawing into the framebuffer box (x, y from the bottom-left, in pixels).
    void Begin(int x, int y, int width, int height);
    void DrawStatic(const std::vector<VertexRange>& ranges, const Mat4& viewProjection,
                    const WorldLook& look);
    void DrawDynamic(VertexRange range, const Mat4& viewProjection, const WorldLook& look, Blend blend);
    // The sky, where nothing has been drawn (call after the opaque geometry).
    void DrawSky(const Mat4& viewProjection, const WorldLook& look);
    // Lets what follows (the held weapon) draw over everything drawn so far.
    void ClearDepth();
    // Leaves the GL state as the UI renderer expects it.
    void End();

  private:
    void Use(const Mat4& viewProjection, const WorldLook& look);
    void SetBlend(Blend blend);

    unsigned worldProgram_ = 0, skyProgram_ = 0;
    unsigned staticVao_ = 0, staticVbo_ = 0, dynamicVao_ = 0, dynamicVbo_ = 0, skyVao_ = 0;
    size_t dynamicCapacity_ = 0;  // vertices
    int uViewProj_ = -1, uEye_ = -1, uToSun_ = -1, uFogColor_ = -1, uFogDensity_ = -1, uDetail_ = -1;
    int uFlashAt_ = -1, uFlashPower_ = -1;
    int uSkyInverse_ = -1, uSkyEye_ = -1, uSkyToSun_ = -1, uSkyFog_ = -1;
    std::vector<int> firsts_;  // glMultiDrawArrays' lists, kept between frames
    std::vector<int> counts_;
};

}  // namespace velmora::app
