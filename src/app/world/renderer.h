// The OpenGL side of the world view: its shaders (the sun with its shadow map, sky and ground
// light, fog, the streets' asphalt, markings, kerbs and pavements, the facades' materials, windows
// and shop fronts, lights at night, the flash of a shot lighting what is near), the city's static
// buffer, the per-frame buffer of everything that moves, and the sky with its clouds.
#pragma once

#include <array>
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
    Vec3 sunColor{0.85f, 0.79f, 0.68f};     // the sun's light on a surface facing it
    Vec3 skyLight{0.44f, 0.5f, 0.6f};       // ambient light from above...
    Vec3 groundLight{0.25f, 0.23f, 0.21f};  // ...and from below
    Vec3 zenith{0.3f, 0.48f, 0.74f};        // the sky overhead; at the horizon it is the fog's colour
    Vec3 fogColor{0.7f, 0.76f, 0.82f};
    float fogDensity = 0.008f;         // per metre, squared fog (1 - e^-(d k)^2)
    float clouds = 0.45f;              // the sky's cover, 0 clear .. 1 overcast
    float night = 0;                   // 0 day .. 1 night: windows, shop fronts and signs lit, stars out
    float seconds = 0;                 // game time, for the clouds' drift
    bool detail = true;                // materials, windows and markings (else plain colours)
    Vec3 flashAt{0, 0, 0};             // a muzzle flash lighting its surroundings...
    float flashPower = 0;              // ...this strongly (0: none)
    std::array<glm::vec4, 8> lamps{};  // the street lamps lit near the eye: where, and how bright...
    int lampCount = 0;                 // ...this many of them
    bool shadows = false;              // the sun's shadow map is drawn for this frame...
    Mat4 shadowViewProjection{1};      // ...seen through this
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

    // This frame's figure parts, each an instance of the shared part mesh.
    void UploadParts(const std::vector<PartInstance>& parts);
    void DrawParts(const Mat4& viewProjection, const WorldLook& look);
    // Draw calls and triangles since the last reset (the shadow pass included); a run of the
    // city's buffer counts as one call each, as on OpenGL ES, which has no multi-draw.
    int drawCalls() const { return drawCalls_; }
    int triangles() const { return triangles_; }
    void ResetCounts() { drawCalls_ = triangles_ = 0; }

    // Draws what casts the sun's shadow (the city's `ranges` and the moving `opaque` run) into
    // the shadow map of `size` texels a side, seen through `sunViewProjection`. Call before Begin.
    void DrawShadowMap(const std::vector<VertexRange>& ranges, VertexRange opaque,
                       const Mat4& sunViewProjection, int size);
    // Bytes held by the shadow map and the vertex buffers, for the frame statistics.
    size_t GpuBytes() const;

    // Starts drawing into the framebuffer box (x, y from the bottom-left, in pixels).
    void Begin(int x, int y, int width, int height);
    void DrawStatic(const std::vector<VertexRange>& ranges, const Mat4& viewProjection,
                    const WorldLook& look);
    void DrawDynamic(VertexRange range, const Mat4& viewProjection, const WorldLook& look, Blend blend);
    // The sky, where nothing has been drawn (call after the opaque geometry).
    void DrawSky(const Mat4& viewProjection, const WorldLook& look);
    // Darkens the view's edges towards red by `strength` (0..1): low health.
    void DrawVignette(float strength);
    // Lets what follows (the held weapon) draw over everything drawn so far.
    void ClearDepth();
    // Leaves the GL state as the UI renderer expects it.
    void End();

  private:
    void Use(const Mat4& viewProjection, const WorldLook& look, bool parts);
    void Count(int triangles) {
        ++drawCalls_;
        triangles_ += triangles;
    }
    void SetBlend(Blend blend);

    void SetRanges(const std::vector<VertexRange>& ranges);
    void CountRanges();  // the runs SetRanges set, one call each

    unsigned worldProgram_ = 0, skyProgram_ = 0, shadowProgram_ = 0;
    unsigned staticVao_ = 0, staticVbo_ = 0, dynamicVao_ = 0, dynamicVbo_ = 0, skyVao_ = 0;
    unsigned shadowTexture_ = 0, shadowFramebuffer_ = 0;
    int shadowSize_ = 0;                             // texels a side of the shadow map as made
    size_t staticVertices_ = 0;                      // in the city's buffer
    size_t dynamicCapacity_ = 0;                     // vertices
    std::vector<int> worldUniforms_, partUniforms_;  // by the shader's look uniforms
    unsigned partProgram_ = 0, partShadowProgram_ = 0, partVao_ = 0, partVbo_ = 0, instanceVbo_ = 0;
    int partVertices_ = 0, instances_ = 0;
    size_t instanceCapacity_ = 0;
    int uPartShadowViewProj_ = -1;
    int drawCalls_ = 0, triangles_ = 0;
    unsigned vignetteProgram_ = 0;
    int uVignette_ = -1;
    int uSkyInverse_ = -1, uSkyEye_ = -1, uSkyToSun_ = -1, uSkyFog_ = -1, uSkyZenith_ = -1, uSkySun_ = -1,
        uSkyClouds_ = -1, uSkyNight_ = -1, uSkySeconds_ = -1;
    int uShadowViewProj_ = -1;
    std::vector<int> firsts_;  // glMultiDrawArrays' lists, kept between frames
    std::vector<int> counts_;
};

}  // namespace velmora::app
