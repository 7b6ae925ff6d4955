// The world's shaders, buffers and passes.
#include "app/world/renderer.h"

#include <cstddef>

#include <glm/gtc/type_ptr.hpp>

#include "app/render/gl.h"
#include "app/render/gl_program.h"

namespace velmora::app {
namespace {

// Draws the world view with two GLSL programs, one for lit and fogged triangles and one for the
// sky behind them. Init creates the programs and buffers, the Upload calls fill the buffers, and a
// frame then runs from Begin to End. Between those two, solid geometry comes first, then the sky,
// then blended pieces, because the sky relies on the depth that solid geometry wrote and blended
// pieces write none. DrawStatic and DrawDynamic both go through Use and SetBlend, so they set
// their own uniforms, blending, culling and depth writes instead of inheriting them; the depth
// test and winding come from Begin.
constexpr const char* kWorldVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in float aSurface;
uniform mat4 uViewProj;
out vec3 vWorld;
out vec3 vNormal;
out vec4 vColor;
flat out int vSurface;
void main() {
    vWorld = aPos;
    vNormal = aNormal;
    vColor = aColor;
    vSurface = int(aSurface + 0.5);
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

// Flat-shaded boxes read well under a low sun with a sky-and-ground ambient; the fog hides the
// far end of the view, and the windows and paving are drawn from the world position, so that
// they cost no geometry.
constexpr const char* kWorldFragment = R"(#version 330 core
in vec3 vWorld;
in vec3 vNormal;
in vec4 vColor;
flat in int vSurface;
uniform vec3 uEye;
uniform vec3 uToSun;
uniform vec3 uFogColor;
uniform float uFogDensity;
uniform float uDetail;
uniform vec3 uFlashAt;
uniform float uFlashPower;
out vec4 oColor;

float Hash(vec2 p) { return fract(sin(dot(p, vec2(12.9898, 78.233))) * 43758.5453); }

vec3 Facade(vec3 base, vec3 p, vec3 n) {
    if (abs(n.y) > 0.5) return base * 0.82;
    vec2 t = normalize(vec2(n.z, -n.x));
    vec2 q = vec2(dot(p.xz, t) / 3.0, p.y / 3.3);
    vec2 cell = fract(q);
    float window = step(0.2, cell.x) * step(cell.x, 0.8) * step(0.3, cell.y) * step(cell.y, 0.82) * step(2.9, p.y);
    // Far away the rows blur into the wall's average instead of flickering.
    float blur = clamp(max(fwidth(q.x), fwidth(q.y)) * 2.5, 0.0, 1.0);
    window = mix(window, 0.3, blur);
    float lit = step(0.86, Hash(floor(q)));
    vec3 glass = mix(vec3(0.12, 0.15, 0.2), vec3(0.85, 0.74, 0.45), lit * (1.0 - blur));
    return mix(base, glass, window);
}

vec3 Paving(vec3 base, vec3 p) {
    vec2 q = p.xz / 4.0;
    vec2 d = abs(fract(q + 0.5) - 0.5);
    float w = max(fwidth(q.x), fwidth(q.y));
    float line = 1.0 - smoothstep(0.0, 0.012 + w, min(d.x, d.y));
    float tile = 0.95 + 0.05 * Hash(floor(q));
    return base * tile * (1.0 - 0.22 * line * clamp(1.0 - w * 6.0, 0.0, 1.0));
}

void main() {
    vec3 base = vColor.rgb;
    vec3 color;
    if (vSurface == 1) {
        color = base;
    } else {
        vec3 n = normalize(vNormal);
        if (uDetail > 0.5 && vSurface == 3) base = Facade(base, vWorld, n);
        if (uDetail > 0.5 && vSurface == 2) base = Paving(base, vWorld);
        float sun = max(dot(n, uToSun), 0.0);
        vec3 ambient = mix(vec3(0.25, 0.23, 0.21), vec3(0.44, 0.5, 0.6), n.y * 0.5 + 0.5);
        color = base * (ambient + vec3(1.0, 0.93, 0.8) * 0.85 * sun);
        if (uFlashPower > 0.0) {
            vec3 toFlash = uFlashAt - vWorld;
            float d2 = dot(toFlash, toFlash);
            float facing = max(dot(n, toFlash * inversesqrt(max(d2, 1e-4))), 0.0);
            color += base * vec3(1.0, 0.72, 0.35) * uFlashPower * facing / (1.0 + d2 * 0.6);
        }
    }
    float d = length(vWorld - uEye) * uFogDensity;
    color = mix(color, uFogColor, 1.0 - exp(-d * d));
    oColor = vec4(color, vColor.a);
}
)";

// A triangle over the whole view at the far plane, coloured by the height of the view ray.
constexpr const char* kSkyVertex = R"(#version 330 core
out vec2 vNdc;
void main() {
    vec2 p = vec2((gl_VertexID == 1) ? 3.0 : -1.0, (gl_VertexID == 2) ? 3.0 : -1.0);
    vNdc = p;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// The view ray is found by taking the pixel's point on the far plane back to world space and
// subtracting the eye. A ray at or below the horizon has `up` 0, so the sky there is exactly the
// fog colour and fully fogged geometry merges into it without an edge. The sun is two powers of
// the same cosine: 600 gives a small disc, 12 a wide faint halo.
constexpr const char* kSkyFragment = R"(#version 330 core
in vec2 vNdc;
uniform mat4 uInverse;
uniform vec3 uEye;
uniform vec3 uToSun;
uniform vec3 uFogColor;
out vec4 oColor;
void main() {
    vec4 far = uInverse * vec4(vNdc, 1.0, 1.0);
    vec3 dir = normalize(far.xyz / far.w - uEye);
    float up = clamp(dir.y, 0.0, 1.0);
    vec3 sky = mix(uFogColor, vec3(0.3, 0.48, 0.74), pow(up, 0.6));
    float sun = max(dot(dir, uToSun), 0.0);
    sky += vec3(1.0, 0.9, 0.7) * (pow(sun, 600.0) * 2.0 + pow(sun, 12.0) * 0.15);
    oColor = vec4(sky, 1.0);
}
)";

// Records the vertex format into the vertex array bound now, reading from the GL_ARRAY_BUFFER
// bound now, so both must be bound before the call. The indices 0 to 3 have to match the layout
// locations in the world vertex shader.
void VertexLayout() {
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(WorldVertex),
                          reinterpret_cast<void*>(offsetof(WorldVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(WorldVertex),
                          reinterpret_cast<void*>(offsetof(WorldVertex, normal)));
    // Normalised: byte 255 reaches the shader as 1.0.
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(WorldVertex),
                          reinterpret_cast<void*>(offsetof(WorldVertex, rgba)));
    // Not normalised: Facade's byte 3 arrives as 3.0, which the shader rounds to the integer 3.
    // With normalising it would arrive as about 0.012 and be taken for Lit.
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 1, GL_UNSIGNED_BYTE, GL_FALSE, sizeof(WorldVertex),
                          reinterpret_cast<void*>(offsetof(WorldVertex, surface)));
}

}  // namespace

// Handles still at 0 are skipped, so a renderer whose Init failed halfway, or never ran, deletes
// just what it made. If anything was made, the GL context must still be current here.
WorldRenderer::~WorldRenderer() {
    for (unsigned* buffer : {&staticVbo_, &dynamicVbo_})
        if (*buffer) glDeleteBuffers(1, buffer);
    for (unsigned* vao : {&staticVao_, &dynamicVao_, &skyVao_})
        if (*vao) glDeleteVertexArrays(1, vao);
    if (worldProgram_) glDeleteProgram(worldProgram_);
    if (skyProgram_) glDeleteProgram(skyProgram_);
}

bool WorldRenderer::Init(std::string* error) {
    worldProgram_ = LinkProgram(kWorldVertex, kWorldFragment, error);
    // Linked only if the first program did, so that `error` keeps the message of the first
    // failure.
    skyProgram_ = worldProgram_ ? LinkProgram(kSkyVertex, kSkyFragment, error) : 0;
    if (!worldProgram_ || !skyProgram_) return false;
    // A uniform the GLSL compiler dropped gives -1, which the glUniform calls ignore silently; a
    // misspelt name here would therefore show up as a wrong picture, not as an error.
    uViewProj_ = glGetUniformLocation(worldProgram_, "uViewProj");
    uEye_ = glGetUniformLocation(worldProgram_, "uEye");
    uToSun_ = glGetUniformLocation(worldProgram_, "uToSun");
    uFogColor_ = glGetUniformLocation(worldProgram_, "uFogColor");
    uFogDensity_ = glGetUniformLocation(worldProgram_, "uFogDensity");
    uDetail_ = glGetUniformLocation(worldProgram_, "uDetail");
    uFlashAt_ = glGetUniformLocation(worldProgram_, "uFlashAt");
    uFlashPower_ = glGetUniformLocation(worldProgram_, "uFlashPower");
    uSkyInverse_ = glGetUniformLocation(skyProgram_, "uInverse");
    uSkyEye_ = glGetUniformLocation(skyProgram_, "uEye");
    uSkyToSun_ = glGetUniformLocation(skyProgram_, "uToSun");
    uSkyFog_ = glGetUniformLocation(skyProgram_, "uFogColor");

    glGenVertexArrays(1, &staticVao_);
    glGenBuffers(1, &staticVbo_);
    glBindVertexArray(staticVao_);
    glBindBuffer(GL_ARRAY_BUFFER, staticVbo_);
    // The vertex array remembers which buffer each attribute reads. Later uploads can thus replace
    // the buffer's storage, and draws need to bind just the vertex array.
    VertexLayout();
    glGenVertexArrays(1, &dynamicVao_);
    glGenBuffers(1, &dynamicVbo_);
    glBindVertexArray(dynamicVao_);
    glBindBuffer(GL_ARRAY_BUFFER, dynamicVbo_);
    VertexLayout();
    // The sky takes its corners from gl_VertexID and has no attributes, but a core profile context
    // still refuses to draw without a bound vertex array.
    glGenVertexArrays(1, &skyVao_);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // GL holds an error until it is read, so this catches a failure in any of the calls above
    // without checking them one by one.
    if (glGetError() != GL_NO_ERROR) {
        if (error) *error = "OpenGL reported an error while setting up the world view";
        return false;
    }
    return true;
}

// Replaces the whole buffer, so ranges handed to DrawStatic must index the vertices of the latest
// upload.
void WorldRenderer::UploadStatic(const std::vector<WorldVertex>& vertices) {
    glBindBuffer(GL_ARRAY_BUFFER, staticVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(WorldVertex)),
                 vertices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void WorldRenderer::UploadDynamic(const std::vector<WorldVertex>& vertices) {
    glBindBuffer(GL_ARRAY_BUFFER, dynamicVbo_);
    // Grows by half beyond the need, with a floor of 4096 vertices: 1000 vertices allocate 4096,
    // 5000 allocate 7500. A scene that gains a few triangles each frame therefore does not
    // reallocate each time. The capacity never shrinks.
    if (vertices.size() > dynamicCapacity_) {
        dynamicCapacity_ = std::max(vertices.size() + vertices.size() / 2, static_cast<size_t>(4096));
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(dynamicCapacity_ * sizeof(WorldVertex)),
                     nullptr, GL_STREAM_DRAW);
    }
    if (!vertices.empty())
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vertices.size() * sizeof(WorldVertex)),
                        vertices.data());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// Colour is not cleared, because DrawSky fills the pixels that solid geometry leaves open.
void WorldRenderer::Begin(int x, int y, int width, int height) {
    glViewport(x, y, width, height);
    // The scissor has to be on before the clear: glClear ignores the viewport, and would otherwise
    // wipe the depth of the whole framebuffer.
    glScissor(x, y, width, height);
    glEnable(GL_SCISSOR_TEST);
    // The clear obeys the depth mask too, and End leaves that on for the next frame.
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    // Triangles wind one way about the side they face in the world's axes; the flip from the
    // engine's axes into OpenGL's eye space turns that winding round.
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
}

void WorldRenderer::Use(const Mat4& viewProjection, const WorldLook& look) {
    // Must come first, since glUniform calls write to the program in use.
    glUseProgram(worldProgram_);
    glUniformMatrix4fv(uViewProj_, 1, GL_FALSE, glm::value_ptr(viewProjection));
    glUniform3fv(uEye_, 1, glm::value_ptr(look.eye));
    glUniform3fv(uToSun_, 1, glm::value_ptr(look.toSun));
    glUniform3fv(uFogColor_, 1, glm::value_ptr(look.fogColor));
    glUniform1f(uFogDensity_, look.fogDensity);
    glUniform1f(uDetail_, look.detail ? 1.0f : 0.0f);
    glUniform3fv(uFlashAt_, 1, glm::value_ptr(look.flashAt));
    glUniform1f(uFlashPower_, look.flashPower);
}

void WorldRenderer::SetBlend(Blend blend) {
    if (blend == Blend::Opaque || blend == Blend::OpaqueTwoSided) {
        glDisable(GL_BLEND);
        // Turned on again here because an earlier see-through draw leaves depth writes off.
        glDepthMask(GL_TRUE);
        if (blend == Blend::Opaque)
            glEnable(GL_CULL_FACE);
        else
            glDisable(GL_CULL_FACE);
        return;
    }
    // See-through pieces (flashes, tracers, shadows, marks) test depth but do not write it, and
    // show from both sides.
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    // Additive light scales with alpha and gives the same sum in whatever order the pieces come.
    // Plain alpha uses separate factors so that the framebuffer's own alpha stays whole: 0.5 drawn
    // over 1 gives 0.5 + 1 * 0.5 = 1, where the colour factors would give 0.75.
    if (blend == Blend::Additive)
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    else
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

void WorldRenderer::DrawStatic(const std::vector<VertexRange>& ranges, const Mat4& viewProjection,
                               const WorldLook& look) {
    if (ranges.empty()) return;
    Use(viewProjection, look);
    SetBlend(Blend::Opaque);
    // GL wants the starts and the counts as two parallel arrays. Clearing keeps their capacity, so
    // steady frames allocate nothing.
    firsts_.clear();
    counts_.clear();
    for (const VertexRange& r : ranges) {
        firsts_.push_back(r.first);
        counts_.push_back(r.count);
    }
    glBindVertexArray(staticVao_);
    MultiDrawArrays(GL_TRIANGLES, firsts_.data(), counts_.data(), static_cast<int>(firsts_.size()));
}

void WorldRenderer::DrawDynamic(VertexRange range, const Mat4& viewProjection, const WorldLook& look,
                                Blend blend) {
    // Callers may pass an empty run; it changes no GL state.
    if (range.count <= 0) return;
    Use(viewProjection, look);
    SetBlend(blend);
    if (blend == Blend::Alpha || blend == Blend::Additive) {
        // Marks and shadows lie on surfaces: pulled towards the eye so that they win the depth test.
        glEnable(GL_POLYGON_OFFSET_FILL);
        // The first number scales with the slope, which matters for surfaces seen at a grazing
        // angle; the second is a constant few depth steps for those seen head-on.
        glPolygonOffset(-1.0f, -2.0f);
    }
    glBindVertexArray(dynamicVao_);
    glDrawArrays(GL_TRIANGLES, range.first, range.count);
    // Done whatever the blend, so that no offset leaks into the next solid draw.
    glDisable(GL_POLYGON_OFFSET_FILL);
}

// Belongs before the see-through pieces: they leave no depth behind, so a later sky would paint
// over those with nothing solid behind them.
void WorldRenderer::DrawSky(const Mat4& viewProjection, const WorldLook& look) {
    glUseProgram(skyProgram_);
    const Mat4 inverse = glm::inverse(viewProjection);
    glUniformMatrix4fv(uSkyInverse_, 1, GL_FALSE, glm::value_ptr(inverse));
    glUniform3fv(uSkyEye_, 1, glm::value_ptr(look.eye));
    glUniform3fv(uSkyToSun_, 1, glm::value_ptr(look.toSun));
    glUniform3fv(uSkyFog_, 1, glm::value_ptr(look.fogColor));
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    // The triangle sits at depth 1, the same as the cleared buffer, so GL_LESS would reject it
    // everywhere.
    glDepthFunc(GL_LEQUAL);  // only where the depth buffer still holds the far plane
    glBindVertexArray(skyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    // The other draws do not set the depth function themselves and count on the one from Begin.
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
}

void WorldRenderer::ClearDepth() {
    // Needed before the clear, which does nothing while depth writes are off, as a blended draw
    // leaves them.
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
}

// The viewport, scissor box and blend function keep this view's values, so code that draws
// afterwards cannot count on their earlier ones.
void WorldRenderer::End() {
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
    glFrontFace(GL_CCW);
    glBindVertexArray(0);
    glUseProgram(0);
}

}  // namespace velmora::app
