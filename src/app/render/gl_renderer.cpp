// The OpenGL side of the front end: shaders, buffers, the atlas texture and the model pass.
#include "app/render/gl_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "app/render/gl.h"
#include "app/render/gl_program.h"
#include "app/render/weapon_models.h"

namespace velmora::app {
namespace {

// Draws a frame's DrawList with OpenGL: Init builds the programs, buffers and atlas texture, and
// Render then clears, lets a callback draw underneath, uploads the changed atlas rows and the
// geometry, and runs the commands in order. Triangles share one program and one vertex array,
// while models get their own program, viewport and depth buffer, with meshes built on first use.
// The two kinds alternate freely, so Render sets its state again for each triangle command. All of
// it needs the GL context to be current.
constexpr const char* kUiVertex = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = vec4(aPos.x / uScreen.x * 2.0 - 1.0, 1.0 - aPos.y / uScreen.y * 2.0, 0.0, 1.0);
}
)";

// The atlas's single channel scales alpha only. Solid shapes sample the fully covered texel and
// keep their colour, so text and shapes share one program.
constexpr const char* kUiFragment = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uAtlas;
out vec4 oColor;
void main() { oColor = vec4(vColor.rgb, vColor.a * texture(uAtlas, vUv).r); }
)";

constexpr const char* kModelVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec3 aColor;
uniform mat4 uMvp;
uniform mat3 uNormal;
out vec3 vNormal;
out vec3 vColor;
void main() {
    vNormal = uNormal * aNormal;
    vColor = aColor;
    gl_Position = uMvp * vec4(aPos, 1.0);
}
)";

// A key light from the upper left, a soft fill, and a gold rim that matches the menus.
constexpr const char* kModelFragment = R"(#version 330 core
in vec3 vNormal;
in vec3 vColor;
uniform vec4 uTint;
uniform float uLit;
out vec4 oColor;
void main() {
    vec3 n = normalize(vNormal);
    vec3 key = normalize(vec3(-0.45, 0.75, 0.6));
    float diffuse = max(dot(n, key), 0.0);
    float fill = max(dot(n, normalize(vec3(0.6, -0.2, 0.5))), 0.0) * 0.25;
    vec3 h = normalize(key + vec3(0.0, 0.0, 1.0));
    float spec = pow(max(dot(n, h), 0.0), 40.0) * 0.6;
    float rim = pow(1.0 - max(n.z, 0.0), 3.0) * 0.45;
    vec3 base = vColor * uTint.rgb;
    vec3 lit = base * (0.3 + 0.85 * diffuse + fill) + vec3(spec) + rim * vec3(0.95, 0.78, 0.25);
    vec3 flat_ = base * (0.55 + 0.45 * max(n.y, 0.0));
    oColor = vec4(mix(flat_, lit, uLit), uTint.a);
}
)";

// A framebuffer rectangle as GL's scissor/viewport wants it (origin bottom-left), clamped to the frame.
void ToGlBox(const PixelRect& r, int height, GLint box[4]) {
    box[0] = static_cast<GLint>(std::floor(r.min.x));
    // GL measures from the bottom, so the rectangle's lower edge gives y: in a frame 100 high, a
    // rectangle from y = 10 to 30 starts at 70.
    box[1] = static_cast<GLint>(std::floor(static_cast<float>(height) - r.max().y));
    // GL rejects negative sizes, hence the floor of 0; a negative x or y is allowed and passes
    // through.
    box[2] = std::max(0, static_cast<GLint>(std::ceil(r.size.x)));
    box[3] = std::max(0, static_cast<GLint>(std::ceil(r.size.y)));
}

}  // namespace

// Must run with the context still current. The checks cover an Init that stopped halfway.
GlRenderer::~GlRenderer() {
    for (auto& [name, mesh] : meshes_) {
        glDeleteBuffers(1, &mesh.vbo);
        glDeleteVertexArrays(1, &mesh.vao);
    }
    if (vbo_) glDeleteBuffers(1, &vbo_);
    if (ebo_) glDeleteBuffers(1, &ebo_);
    if (vao_) glDeleteVertexArrays(1, &vao_);
    if (atlasTexture_) glDeleteTextures(1, &atlasTexture_);
    if (uiProgram_) glDeleteProgram(uiProgram_);
    if (modelProgram_) glDeleteProgram(modelProgram_);
}

// On failure, whatever was already created stays in the members for the destructor to free.
bool GlRenderer::Init(std::string* error) {
    uiProgram_ = LinkProgram(kUiVertex, kUiFragment, error);
    modelProgram_ = uiProgram_ ? LinkProgram(kModelVertex, kModelFragment, error) : 0;
    if (!uiProgram_ || !modelProgram_) return false;
    uScreen_ = glGetUniformLocation(uiProgram_, "uScreen");
    uAtlas_ = glGetUniformLocation(uiProgram_, "uAtlas");
    uMvp_ = glGetUniformLocation(modelProgram_, "uMvp");
    uNormal_ = glGetUniformLocation(modelProgram_, "uNormal");
    uTint_ = glGetUniformLocation(modelProgram_, "uTint");
    uLit_ = glGetUniformLocation(modelProgram_, "uLit");

    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glGenBuffers(1, &ebo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    // The element buffer binding is part of the vertex array's state, so it has to be made while
    // vao_ is bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(DrawVertex),
                          reinterpret_cast<void*>(offsetof(DrawVertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(DrawVertex),
                          reinterpret_cast<void*>(offsetof(DrawVertex, u)));
    glEnableVertexAttribArray(2);
    // Normalised, so bytes 0..255 reach the shader as 0..1. On a little-endian machine the lowest
    // byte comes first in memory and arrives as red.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(DrawVertex),
                          reinterpret_cast<void*>(offsetof(DrawVertex, rgba)));
    glBindVertexArray(0);

    glGenTextures(1, &atlasTexture_);
    glBindTexture(GL_TEXTURE_2D, atlasTexture_);
    // The texture has a single level; GL's default minifying filter expects mipmaps and would
    // leave it incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Only reserves storage. The contents come with the first UploadAtlas, as a new atlas has all
    // its rows marked dirty.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, GlyphAtlas::kSize, GlyphAtlas::kSize, 0, GL_RED, GL_UNSIGNED_BYTE,
                 nullptr);
    if (glGetError() != GL_NO_ERROR) {
        if (error) *error = "OpenGL reported an error while setting up the renderer";
        return false;
    }
    return true;
}

// Clears the atlas's dirty range once it is uploaded, so an atlas can feed only one renderer: a
// second would miss these rows.
void GlRenderer::UploadAtlas(GlyphAtlas& atlas) {
    glBindTexture(GL_TEXTURE_2D, atlasTexture_);
    if (atlas.dirtyBegin < atlas.dirtyEnd) {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // Whole rows are sent, which lie back to back in memory, so no row length has to be set.
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, atlas.dirtyBegin, GlyphAtlas::kSize,
                        atlas.dirtyEnd - atlas.dirtyBegin, GL_RED, GL_UNSIGNED_BYTE,
                        atlas.Row(atlas.dirtyBegin));
        atlas.dirtyBegin = atlas.dirtyEnd = 0;
    }
}

// Builds and uploads a model the first time its name is asked for; later frames reuse the mesh,
// which lives until the renderer is destroyed.
const GlRenderer::Mesh& GlRenderer::MeshFor(const std::string& name) {
    if (auto it = meshes_.find(name); it != meshes_.end()) return it->second;
    const ModelMesh built = BuildWeaponModel(name);
    Mesh mesh;
    mesh.count = static_cast<int>(built.vertices.size());
    mesh.centre = built.centre;
    mesh.radius = built.radius;
    glGenVertexArrays(1, &mesh.vao);
    glGenBuffers(1, &mesh.vbo);
    glBindVertexArray(mesh.vao);
    glBindBuffer(GL_ARRAY_BUFFER, mesh.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(built.vertices.size() * sizeof(ModelVertex)),
                 built.vertices.data(), GL_STATIC_DRAW);
    // Position, normal and colour are read as three consecutive Vec3 at the start of ModelVertex,
    // matching locations 0 to 2 in the shader; reordering those fields would break this.
    for (GLuint i = 0; i < 3; ++i) {
        glEnableVertexAttribArray(i);
        glVertexAttribPointer(i, 3, GL_FLOAT, GL_FALSE, sizeof(ModelVertex),
                              reinterpret_cast<void*>(i * sizeof(Vec3)));
    }
    glBindVertexArray(0);
    return meshes_.emplace(name, mesh).first->second;
}

void GlRenderer::DrawModel(const ModelDraw& model, const PixelRect& clip, int height) {
    // Also keeps the aspect ratio below from dividing by zero.
    if (model.target.size.x < 1 || model.target.size.y < 1) return;
    const Mesh& mesh = MeshFor(model.model);
    GLint view[4];
    ToGlBox(model.target, height, view);
    GLint scissor[4];
    if (clip.size.x > 0) {
        const Vec2 lo = glm::max(model.target.min, clip.min), hi = glm::min(model.target.max(), clip.max());
        // A target wholly outside the clip gives a zero-sized scissor, and nothing is drawn.
        ToGlBox({lo, glm::max(hi - lo, Vec2{0, 0})}, height, scissor);
    } else {
        std::copy(view, view + 4, scissor);
    }
    glViewport(view[0], view[1], view[2], view[3]);
    glScissor(scissor[0], scissor[1], scissor[2], scissor[3]);
    // glClear ignores the viewport but obeys the scissor, so the scissor must be on first to
    // confine the depth clear to this model's rectangle.
    glEnable(GL_SCISSOR_TEST);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);

    // The model fills the rectangle's height or width, whichever is tighter, seen a little from above.
    const float aspect = model.target.size.x / model.target.size.y;
    const float fov = glm::radians(28.0f);
    // The field of view is vertical, so a target narrower than it is high sees less across; min()
    // fits the model to that smaller side.
    const float fitHalf = std::tan(fov * 0.5f) * std::min(1.0f, aspect);
    // With radius 1 and a square target, tan(14 degrees) is about 0.249 and the distance about
    // 3.2. The radius never exceeds about 0.31 of the distance, so the model stays between the
    // near and far planes at 0.2 and 3 times it.
    const float distance = mesh.radius / fitHalf * 0.8f;
    const Mat4 projection = glm::perspective(fov, aspect, distance * 0.2f, distance * 3.0f);
    const Mat4 viewTilt = glm::rotate(Mat4(1), glm::radians(14.0f), Vec3{1, 0, 0});
    const Mat4 viewMatrix = glm::translate(Mat4(1), Vec3{0, 0, -distance}) * viewTilt;
    const Mat4 rotation = glm::mat4_cast(model.rotation);
    // Moves the model's centre to the origin before turning, so it spins in place.
    const Mat4 modelMatrix = rotation * glm::translate(Mat4(1), -mesh.centre);
    const Mat4 mvp = projection * viewMatrix * modelMatrix;
    // Only rotations are involved, so normals need no inverse transpose. The tilt is included,
    // which puts them in view space: the lights stay with the viewer while the model turns.
    const glm::mat3 normal = glm::mat3(viewTilt * rotation);

    glUseProgram(modelProgram_);
    glUniformMatrix4fv(uMvp_, 1, GL_FALSE, glm::value_ptr(mvp));
    glUniformMatrix3fv(uNormal_, 1, GL_FALSE, glm::value_ptr(normal));
    glUniform4f(uTint_, model.tint.r, model.tint.g, model.tint.b, model.tint.a);
    glUniform1f(uLit_, model.lit ? 1.0f : 0.0f);
    glBindVertexArray(mesh.vao);
    glDrawArrays(GL_TRIANGLES, 0, mesh.count);
    // The scissor test stays on; the next triangle command or the end of Render settles it.
    glDisable(GL_DEPTH_TEST);
}

void GlRenderer::Render(const DrawList& list, GlyphAtlas& atlas, int width, int height, Color background,
                        const std::function<void()>& beforeUi) {
    glViewport(0, 0, width, height);
    // A scissor left on from earlier would limit the clear below to its rectangle.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glClearColor(background.r, background.g, background.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (beforeUi) {
        beforeUi();
        // The callback may leave any of this state changed, so it is set again for the UI.
        glViewport(0, 0, width, height);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
    }
    glEnable(GL_BLEND);
    // Alpha has its own factors so that an opaque frame stays opaque: alpha 0.5 over 1 gives 0.5 +
    // 1 * 0.5 = 1, where the colour factors would give 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

    // The list's glyphs must be rasterised by now, as their rows have to be in the texture before
    // any command samples it.
    UploadAtlas(atlas);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    // Giving the buffer new storage each frame lets the driver avoid waiting for draws that still
    // read the old contents.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.vertices().size() * sizeof(DrawVertex)),
                 list.vertices().data(), GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.indices().size() * sizeof(uint32_t)),
                 list.indices().data(), GL_STREAM_DRAW);

    // Without a depth test among the shapes, list order is paint order: later commands cover
    // earlier ones.
    for (const DrawCommand& c : list.commands()) {
        if (c.kind == DrawCommand::Kind::Model) {
            DrawModel(list.models()[c.model], c.clip, height);
            // DrawModel narrowed the viewport to its target, while the UI shader maps pixels onto
            // the whole frame.
            glViewport(0, 0, width, height);
            continue;
        }
        if (c.indexCount == 0) continue;
        glUseProgram(uiProgram_);
        glUniform2f(uScreen_, static_cast<float>(width), static_cast<float>(height));
        glUniform1i(uAtlas_, 0);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, atlasTexture_);
        glBindVertexArray(vao_);
        if (c.clip.size.x > 0) {
            GLint box[4];
            ToGlBox(c.clip, height, box);
            glEnable(GL_SCISSOR_TEST);
            glScissor(box[0], box[1], box[2], box[3]);
        } else {
            // Needed even when no shape was clipped, because a model drawn before leaves the
            // scissor on.
            glDisable(GL_SCISSOR_TEST);
        }
        // With an element buffer bound, the pointer is a byte offset: firstIndex 6 becomes 24.
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(c.indexCount), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(static_cast<size_t>(c.firstIndex) * sizeof(uint32_t)));
    }
    glDisable(GL_SCISSOR_TEST);
    glBindVertexArray(0);
}

// Reads the back buffer, so it belongs after Render and before the buffers are swapped, when the
// contents become undefined.
FrameImage GlRenderer::ReadPixels(int width, int height) const {
    FrameImage image;
    image.width = width;
    image.height = height;
    image.rgba.resize(static_cast<size_t>(width) * height * 4);
    std::vector<uint8_t> upsideDown(image.rgba.size());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, upsideDown.data());
    const size_t row = static_cast<size_t>(width) * 4;
    // GL returns the bottom row first, so rows are copied in reverse: with a height of 3, image
    // row 0 comes from row 2.
    for (int y = 0; y < height; ++y)
        std::copy_n(upsideDown.data() + static_cast<size_t>(height - 1 - y) * row, row,
                    image.rgba.data() + static_cast<size_t>(y) * row);
    return image;
}

}  // namespace velmora::app
