// Draws a frame's draw list with OpenGL 3.3 core: the UI's triangles through one atlas texture,
// and the 3D models (shop weapons) each in its own rectangle with a depth buffer.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/render/draw_list.h"
#include "app/render/font.h"

namespace velmora::app {

// Pixels of a frame read back: rows from the top, 4 bytes (RGBA) a pixel.
struct FrameImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;

    // The pixel at (x, y) from the top-left: {r, g, b, a}.
    const uint8_t* At(int x, int y) const { return rgba.data() + (static_cast<size_t>(y) * width + x) * 4; }
};

class GlRenderer {
  public:
    GlRenderer() = default;
    ~GlRenderer();
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    // Needs the GL context current. False (and `error` set) when the shaders do not build.
    bool Init(std::string* error);
    // Clears to `background`, lets `beforeUi` draw (the world) and draws `list` over it, on a
    // framebuffer of `width` x `height` pixels.
    void Render(const DrawList& list, GlyphAtlas& atlas, int width, int height, Color background,
                const std::function<void()>& beforeUi = {});
    // The back buffer as drawn (call before the buffers are swapped).
    FrameImage ReadPixels(int width, int height) const;

  private:
    struct Mesh {
        unsigned vao = 0, vbo = 0;
        int count = 0;
        Vec3 centre{0, 0, 0};
        float radius = 1;
    };
    const Mesh& MeshFor(const std::string& name);
    void UploadAtlas(GlyphAtlas& atlas);
    void DrawModel(const ModelDraw& model, const PixelRect& clip, int height);

    unsigned uiProgram_ = 0, modelProgram_ = 0;
    unsigned vao_ = 0, vbo_ = 0, ebo_ = 0, atlasTexture_ = 0;
    int uScreen_ = -1, uAtlas_ = -1;
    int uMvp_ = -1, uNormal_ = -1, uTint_ = -1, uLit_ = -1;
    std::map<std::string, Mesh> meshes_;
};

}  // namespace velmora::app
