// The world's shaders, buffers and passes.
#include "app/world/renderer.h"

#include <cstddef>

#include <glm/gtc/type_ptr.hpp>

#include "app/render/gl.h"
#include "app/render/gl_program.h"

namespace velmora::app {
namespace {

constexpr const char* kWorldVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aSurface;
uniform mat4 uViewProj;
uniform mat4 uShadowMatrix;
out vec3 vWorld;
out vec3 vNormal;
out vec4 vColor;
out vec4 vShadow;
out float vOpen;
flat out int vSurface;
flat out int vVariant;
void main() {
    vWorld = aPos;
    vNormal = aNormal;
    vColor = aColor;
    vSurface = int(aSurface.x + 0.5);
    vVariant = int(aSurface.y + 0.5);
    vOpen = aSurface.z / 255.0;
    // Looked up a little off the surface, so that a surface does not shadow itself.
    vShadow = uShadowMatrix * vec4(aPos + aNormal * 0.08, 1.0);
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

// The figures' parts: one shared mesh, each instance placed by its own matrix and coloured.
constexpr const char* kPartVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 4) in vec4 aPlace0;
layout(location = 5) in vec4 aPlace1;
layout(location = 6) in vec4 aPlace2;
layout(location = 7) in vec4 aPlace3;
layout(location = 8) in vec4 aTint;
layout(location = 9) in vec4 aSurface;
uniform mat4 uViewProj;
uniform mat4 uShadowMatrix;
out vec3 vWorld;
out vec3 vNormal;
out vec4 vColor;
out vec4 vShadow;
out float vOpen;
flat out int vSurface;
flat out int vVariant;
void main() {
    mat4 place = mat4(aPlace0, aPlace1, aPlace2, aPlace3);
    vec4 world = place * vec4(aPos, 1.0);
    vWorld = world.xyz;
    vNormal = normalize(transpose(inverse(mat3(place))) * aNormal);
    vColor = aTint;
    vSurface = int(aSurface.x + 0.5);
    vVariant = int(aSurface.y + 0.5);
    vOpen = aSurface.z / 255.0;
    vShadow = uShadowMatrix * vec4(vWorld + vNormal * 0.03, 1.0);
    gl_Position = uViewProj * world;
}
)";

constexpr const char* kPartShadowVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 4) in vec4 aPlace0;
layout(location = 5) in vec4 aPlace1;
layout(location = 6) in vec4 aPlace2;
layout(location = 7) in vec4 aPlace3;
uniform mat4 uSunViewProj;
void main() { gl_Position = uSunViewProj * mat4(aPlace0, aPlace1, aPlace2, aPlace3) * vec4(aPos, 1.0); }
)";

// The city's looks are worked out from the world position, so that they cost no geometry and no
// texture memory: the streets run every 40 m, 20 m off the blocks' centres, and each wall's
// material, window rows and shop front come from its building's variant. Far away every pattern
// fades into its average (from the pixel's footprint, fwidth) instead of flickering.
constexpr const char* kWorldFragment = R"(#version 330 core
in vec3 vWorld;
in vec3 vNormal;
in vec4 vColor;
in vec4 vShadow;
in float vOpen;
flat in int vSurface;
flat in int vVariant;
uniform vec3 uEye;
uniform vec3 uToSun;
uniform vec3 uSunColor;
uniform vec3 uSkyLight;
uniform vec3 uGroundLight;
uniform vec3 uZenith;
uniform vec3 uFogColor;
uniform float uFogDensity;
uniform float uDetail;
uniform float uNight;
uniform vec3 uFlashAt;
uniform float uFlashPower;
uniform float uShadowOn;
uniform float uShadowTexel;
uniform highp sampler2DShadow uShadowMap;
uniform vec4 uLamps[8];  // street lamps near the eye: where, and how bright
uniform int uLampCount;
out vec4 oColor;

float Hash(vec2 p) {
    vec3 q = fract(vec3(p.xyx) * 0.1031);
    q += dot(q, q.yzx + 33.33);
    return fract((q.x + q.y) * q.z);
}
float Noise(vec2 p) {
    vec2 i = floor(p), f = fract(p);
    vec2 u = f * f * (3.0 - 2.0 * f);
    return mix(mix(Hash(i), Hash(i + vec2(1.0, 0.0)), u.x), mix(Hash(i + vec2(0.0, 1.0)), Hash(i + vec2(1.0, 1.0)), u.x), u.y);
}
float Fbm(vec2 p) {
    float s = 0.0, a = 0.5;
    for (int i = 0; i < 4; ++i) {
        s += a * Noise(p);
        p = p * 2.03 + 17.1;
        a *= 0.5;
    }
    return s;
}
// 1 inside the band |d| < half, soft over the pixel's footprint w.
float Band(float d, float halfWidth, float w) { return 1.0 - smoothstep(halfWidth - w, halfWidth + w, abs(d)); }
// How much of a pattern of this size a pixel of footprint w still shows (0: only its average).
float Keep(float size, float w) { return clamp(1.0 - w / size, 0.0, 1.0); }

float Shadow() {
    if (uShadowOn < 0.5) return 1.0;
    vec3 s = vShadow.xyz / vShadow.w;
    vec2 edge = abs(s.xy - 0.5);
    if (max(edge.x, edge.y) > 0.5 || s.z > 1.0) return 1.0;
    float o = uShadowTexel;
    float lit = texture(uShadowMap, s + vec3(-o, -o, 0.0)) + texture(uShadowMap, s + vec3(o, -o, 0.0)) +
                texture(uShadowMap, s + vec3(-o, o, 0.0)) + texture(uShadowMap, s + vec3(o, o, 0.0));
    // The square's rim fades to unshadowed, so that its end never shows as a line.
    return mix(lit * 0.25, 1.0, smoothstep(0.42, 0.5, max(edge.x, edge.y)));
}

// The street's ground: asphalt with lane markings and crossings, kerbs, pavements of slabs, and
// the squares' stone. `glow` is the light of shop windows on the pavement at night.
vec3 Ground(vec3 p, out float shine, out vec3 glow) {
    vec2 u = (fract((p.xz - 20.0) / 40.0 + 0.5) - 0.5) * 40.0;  // from the nearest streets' middles
    vec2 a = abs(u);
    float w = max(fwidth(p.x), fwidth(p.z)) + 1e-4;
    const float road = 5.6;
    const float kerb = 0.3;
    const float walk = 7.5;
    shine = 0.0;
    glow = vec3(0.0);
    float inCity = step(max(abs(p.x), abs(p.z)), 128.0);
    float alongZ = Band(u.x, road, w) * inCity;  // on a street that runs along z
    float alongX = Band(u.y, road, w) * inCity;
    float onRoad = max(alongZ, alongX);
    float crossing = alongZ * alongX;

    float grain = mix(0.5, Fbm(p.xz * 1.7), Keep(0.6, w));
    float patches = Fbm(p.xz * 0.09 + 3.0);
    vec3 asphalt = vec3(0.15, 0.155, 0.165) * (0.82 + 0.36 * grain) * (0.85 + 0.35 * patches);
    // Worn lanes: the tyres polish two tracks in each lane.
    float tracks = max(Band(a.x - 2.8, 0.75, w) * alongZ * (1.0 - alongX), Band(a.y - 2.8, 0.75, w) * alongX * (1.0 - alongZ));
    asphalt *= 1.0 - 0.12 * tracks;
    // Markings: a dashed middle line and solid edge lines along the street, zebra crossings where
    // it meets the next.
    float paint = 0.0;
    float dashZ = step(fract(p.z / 6.0), 0.55), dashX = step(fract(p.x / 6.0), 0.55);
    float straightZ = alongZ * step(road + 0.6, a.y);  // not in the crossing
    float straightX = alongX * step(road + 0.6, a.x);
    paint = max(paint, straightZ * Band(u.x, 0.07, w) * mix(0.55, dashZ, Keep(3.0, w)));
    paint = max(paint, straightX * Band(u.y, 0.07, w) * mix(0.55, dashX, Keep(3.0, w)));
    paint = max(paint, straightZ * Band(a.x - (road - 0.35), 0.06, w));
    paint = max(paint, straightX * Band(a.y - (road - 0.35), 0.06, w));
    float zebraZ = straightZ * step(a.y, road + 3.4) * step(a.x, road - 0.7);
    float zebraX = straightX * step(a.x, road + 3.4) * step(a.y, road - 0.7);
    paint = max(paint, zebraZ * mix(0.5, step(fract(u.x / 1.1), 0.5), Keep(0.5, w)));
    paint = max(paint, zebraX * mix(0.5, step(fract(u.y / 1.1), 0.5), Keep(0.5, w)));
    paint *= 0.55 + 0.45 * smoothstep(0.25, 0.6, Fbm(p.xz * 0.8 + 9.0));  // worn away in places
    vec3 street = mix(asphalt, vec3(0.78, 0.77, 0.72), paint * (1.0 - crossing));
    // A darker gutter along the kerb.
    street *= 1.0 - 0.25 * max(Band(a.x - road + 0.25, 0.25, w) * alongZ * (1.0 - alongX), Band(a.y - road + 0.25, 0.25, w) * alongX * (1.0 - alongZ));
    shine = 0.15 * (1.0 - paint);

    // The kerb: a raised edge of pale stone.
    float dKerb = min(abs(a.x - road - kerb * 0.5), abs(a.y - road - kerb * 0.5));
    float onKerb = Band(dKerb, kerb * 0.5, w) * (1.0 - onRoad) * inCity;
    vec3 kerbStone = vec3(0.5, 0.49, 0.46) * (0.9 + 0.1 * grain);

    // Pavements of slabs, and inside the blocks the squares' larger stone.
    float inBlock = step(walk, min(a.x, a.y));
    float slab = mix(1.0, 2.4, inBlock);
    vec2 q = p.xz / slab;
    vec2 joint = abs(fract(q) - 0.5);
    float gap = mix(0.1, smoothstep(0.46, 0.5, max(joint.x, joint.y)), Keep(slab * 0.5, w));
    float tint = mix(0.5, Hash(floor(q)), Keep(slab, w));
    vec3 paving = mix(vec3(0.42, 0.41, 0.39), vec3(0.45, 0.42, 0.37), inBlock) * (0.92 + 0.12 * tint) * (1.0 - 0.22 * gap);
    paving *= 0.9 + 0.15 * grain;
    // Beyond the city's wall, rough ground.
    vec3 outside = vec3(0.3, 0.29, 0.25) * (0.8 + 0.3 * grain);

    vec3 ground = mix(paving, kerbStone, onKerb);
    ground = mix(ground, street, onRoad);
    ground = mix(outside, ground, inCity);
    // Shop windows light the pavement in front of them at night.
    float front = min(a.x, a.y);
    glow = vec3(1.0, 0.72, 0.4) * 0.35 * uNight * smoothstep(road + 0.5, walk, front) * step(front, walk + 0.1) * inCity;
    return ground;
}

vec3 Palette(float h) {
    vec3 c = vec3(0.8, 0.22, 0.18);
    c = mix(c, vec3(0.95, 0.72, 0.2), step(0.2, h));
    c = mix(c, vec3(0.2, 0.45, 0.75), step(0.4, h));
    c = mix(c, vec3(0.25, 0.6, 0.35), step(0.6, h));
    c = mix(c, vec3(0.9, 0.9, 0.86), step(0.8, h));
    return c;
}

// A wall: its material, rows of framed windows with sills and ledges between the floors, and at
// street level a shop front with its sign. `glass` is how much of the pixel is window (it mirrors
// the sky), `emit` its own light (lit windows, signs at night).
vec3 Facade(vec3 base, vec3 p, vec3 n, int variant, out float glass, out vec3 emit) {
    glass = 0.0;
    emit = vec3(0.0);
    float w = max(max(fwidth(p.x), fwidth(p.y)), fwidth(p.z)) + 1e-4;
    if (n.y > 0.5) return base * (0.6 + 0.15 * Fbm(p.xz * 0.7));  // a roof of tar and gravel
    if (n.y < -0.5) return base * 0.5;
    int material = variant & 3;
    int style = (variant >> 2) & 7;
    bool shop = ((variant >> 5) & 1) == 1;
    bool plain = ((variant >> 6) & 1) == 1;  // a wall with no windows (the city's edge)
    vec2 t = normalize(vec2(n.z, -n.x));
    float x = dot(p.xz, t);
    float y = p.y;
    float h = float(style) / 8.0;

    // The wall itself.
    vec3 wall;
    if (material == 0) {
        // Brick in running bond: courses 7.5 cm, bricks 24 cm, pale mortar.
        vec3 brick = mix(vec3(0.46, 0.22, 0.16), vec3(0.55, 0.33, 0.22), h) * (0.85 + 0.3 * base.r);
        float course = floor(y / 0.075);
        vec2 b = vec2(x / 0.24 + 0.5 * mod(course, 2.0), y / 0.075);
        vec2 f = abs(fract(b) - 0.5);
        float mortar = step(0.42, f.y) + step(0.46, f.x);
        float keep = Keep(0.15, w);
        brick *= mix(1.0, 0.85 + 0.3 * Hash(floor(b)), keep);
        wall = mix(brick, mix(brick, vec3(0.62, 0.6, 0.55), 0.25), 1.0 - keep);
        wall = mix(wall, vec3(0.62, 0.6, 0.55), clamp(mortar, 0.0, 1.0) * keep);
    } else if (material == 1) {
        // Concrete panels with their joints and rain streaks.
        wall = base * 1.05;
        vec2 panel = abs(fract(vec2(x / 3.0, y / 1.65)) - 0.5);
        wall *= 1.0 - 0.25 * step(0.48, max(panel.x, panel.y)) * Keep(0.5, w);
        wall *= 0.85 + 0.25 * Noise(vec2(x * 2.5, y * 0.15));
    } else if (material == 2) {
        // Painted plaster, a pastel of the building's colour.
        wall = mix(base * 1.2, Palette(fract(h * 3.7 + 0.1)) * 0.75, 0.35) * (0.92 + 0.12 * Fbm(vec2(x, y) * 1.3));
    } else {
        // A glass tower: floor-high panes between slim mullions and dark spandrels.
        wall = base * 0.7;
    }

    // Windows: floors 3.3 m high, bays of 2.4 to 3.8 m by the style.
    float bay = 2.4 + 0.2 * float(style);
    vec2 q = vec2(x / bay, y / 3.3);
    vec2 cell = fract(q);
    float upper = plain ? 0.0 : step(3.4, y);
    float wx = material == 3 ? 0.47 : 0.3 - 0.02 * float(style & 3);
    float wy0 = material == 3 ? 0.12 : 0.3, wy1 = material == 3 ? 0.97 : 0.82;
    vec2 cw = vec2(w / bay, w / 3.3);
    float window = Band(cell.x - 0.5, wx, cw.x) * (smoothstep(wy0 - cw.y, wy0 + cw.y, cell.y) - smoothstep(wy1 - cw.y, wy1 + cw.y, cell.y)) * upper;
    float frame = Band(cell.x - 0.5, wx + 0.03, cw.x) * (smoothstep(wy0 - 0.04 - cw.y, wy0 - 0.04 + cw.y, cell.y) - smoothstep(wy1 + 0.03 - cw.y, wy1 + 0.03 + cw.y, cell.y)) * upper;
    float sill = Band(cell.y - (wy0 - 0.05), 0.025, cw.y) * Band(cell.x - 0.5, wx + 0.06, cw.x) * upper;
    float ledge = material == 3 ? 0.0 : Band(cell.y, 0.03, cw.y) * upper;
    float keep = Keep(bay * 0.3, w);
    float lit = step(mix(0.93, 0.62, uNight), Hash(floor(q) + float(variant)));
    vec3 pane = mix(vec3(0.1, 0.12, 0.16), vec3(0.2, 0.22, 0.25), Hash(floor(q) * 1.7));
    vec3 frameColor = material == 0 ? vec3(0.85, 0.83, 0.78) : base * 0.55;
    vec3 color = mix(wall, frameColor, max(frame - window, sill) * keep);
    color = mix(color, wall * 1.15, ledge * keep);
    color = mix(color, pane, window * keep);
    // The window's top is in the shade of its reveal.
    color *= 1.0 - 0.35 * window * keep * smoothstep(wy1 - 0.12, wy1, cell.y);
    glass = mix(window, 0.35 * upper, 1.0 - keep);
    // A lit room: warm, brighter low down where the lamp is, a curtain drawn across some.
    float room = (0.55 + 0.45 * Hash(floor(q) + 3.1)) * (1.0 - 0.45 * smoothstep(wy0, wy1, cell.y));
    room *= 1.0 - 0.6 * step(0.6, Hash(floor(q) + 7.7)) * step(abs(cell.x - 0.5), wx * 0.5);
    emit += mix(vec3(1.0, 0.78, 0.48), vec3(0.75, 0.85, 1.0), step(0.8, Hash(floor(q) + 5.3))) * lit * window * mix(0.2, 0.6, uNight) * room;
    emit *= mix(0.3, 1.0, keep);

    // At street level: a plinth, and on shop fronts the window, its pillars and the sign above.
    float street = 1.0 - upper;
    if (shop) {
        float unit = bay * 2.0;
        float ux = fract(x / unit);
        float pillar = 1.0 - Band(ux - 0.5, 0.44, w / unit);
        float shopWindow = (1.0 - pillar) * (smoothstep(0.45, 0.45 + w, y) - smoothstep(2.6 - w, 2.6, y));
        float signBand = (smoothstep(2.75, 2.75 + w, y) - smoothstep(3.35 - w, 3.35, y)) * (1.0 - pillar * 0.5);
        float sh = Hash(vec2(floor(x / unit), float(variant)));
        vec3 signColor = Palette(sh);
        float letters = step(0.55, Noise(vec2(x * 3.0, floor(y * 5.0)))) * Band(y - 3.05, 0.12, w) * Band(ux - 0.5, 0.3, w / unit);
        color = mix(color, wall * 0.6, street * pillar);
        color = mix(color, vec3(0.08, 0.09, 0.1), street * shopWindow);
        color = mix(color, mix(signColor, vec3(0.95), letters * Keep(0.2, w)), street * signBand);
        glass = max(glass, street * shopWindow);
        emit += street * shopWindow * vec3(1.0, 0.78, 0.5) * mix(0.12, 0.8, uNight) * (0.6 + 0.4 * Noise(vec2(x * 0.7, y)));
        emit += street * signBand * mix(signColor, vec3(1.0), letters) * uNight * 0.9;
    } else if (!plain) {
        float door = Band(fract(x / (bay * 3.0)) - 0.5, 0.08, w / (bay * 3.0)) * step(y, 2.3);
        color = mix(color, vec3(0.2, 0.15, 0.12), street * door);
    }
    color = mix(color, wall * 0.55, Band(y, 0.4, w));  // the plinth
    // Grime gathers low on the wall.
    color *= 0.8 + 0.2 * smoothstep(0.0, 2.5, y);
    return color;
}

void main() {
    vec3 base = vColor.rgb;
    vec3 color;
    if (vSurface == 1) {
        color = base;
    } else {
        vec3 n = normalize(vNormal);
        vec3 toEye = normalize(uEye - vWorld);
        float glass = 0.0, shine = 0.0;
        vec3 emit = vec3(0.0);
        if (uDetail > 0.5 && vSurface == 3) base = Facade(base, vWorld, n, vVariant, glass, emit);
        if (vSurface == 2) {
            if (uDetail > 0.5) {
                base = Ground(vWorld, shine, emit);
            } else {
                vec2 u = abs((fract((vWorld.xz - 20.0) / 40.0 + 0.5) - 0.5) * 40.0);
                base = min(u.x, u.y) < 5.6 ? vec3(0.16, 0.165, 0.17) : vec3(0.4, 0.39, 0.37);
            }
        }
        float open = vOpen;
        float sun = max(dot(n, uToSun), 0.0) * Shadow();
        vec3 ambient = mix(uGroundLight, uSkyLight, n.y * 0.5 + 0.5) * open;
        color = base * (ambient + uSunColor * sun * mix(0.6, 1.0, open));
        // Glass and wet-looking asphalt mirror the sky, more so at a grazing angle.
        vec3 r = reflect(-toEye, n);
        float fresnel = pow(1.0 - max(dot(n, toEye), 0.0), 4.0);
        vec3 sky = mix(uFogColor, uZenith, clamp(r.y, 0.0, 1.0));
        color = mix(color, sky * open, glass * (0.25 + 0.6 * fresnel));
        color += uSunColor * pow(max(dot(r, uToSun), 0.0), 80.0) * (glass * 2.0 + shine) * sun;
        color += emit;
        vec3 lamps = vec3(0.0);
        for (int i = 0; i < 8; ++i) {
            if (i >= uLampCount) break;
            vec3 toLamp = uLamps[i].xyz - vWorld;
            float d2 = dot(toLamp, toLamp);
            float facing = max(dot(n, toLamp * inversesqrt(max(d2, 1e-4))), 0.0) * 0.8 + 0.2;
            lamps += vec3(1.0, 0.8, 0.55) * uLamps[i].w * facing / (1.0 + d2 * 0.09) * (1.0 - smoothstep(150.0, 400.0, d2));
        }
        color += base * lamps;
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

// A triangle over the whole view at the far plane: the sky from the fog's colour at the horizon
// up to the zenith, the sun's disc and glow, drifting clouds lit from the sun's side, and stars.
constexpr const char* kSkyVertex = R"(#version 330 core
out vec2 vNdc;
void main() {
    vec2 p = vec2((gl_VertexID == 1) ? 3.0 : -1.0, (gl_VertexID == 2) ? 3.0 : -1.0);
    vNdc = p;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

constexpr const char* kSkyFragment = R"(#version 330 core
in vec2 vNdc;
uniform mat4 uInverse;
uniform vec3 uEye;
uniform vec3 uToSun;
uniform vec3 uFogColor;
uniform vec3 uZenith;
uniform vec3 uSunColor;
uniform float uClouds;
uniform float uNight;
uniform float uSeconds;
out vec4 oColor;
float Hash(vec2 p) {
    vec3 q = fract(vec3(p.xyx) * 0.1031);
    q += dot(q, q.yzx + 33.33);
    return fract((q.x + q.y) * q.z);
}
float Noise(vec2 p) {
    vec2 i = floor(p), f = fract(p);
    vec2 u = f * f * (3.0 - 2.0 * f);
    return mix(mix(Hash(i), Hash(i + vec2(1.0, 0.0)), u.x), mix(Hash(i + vec2(0.0, 1.0)), Hash(i + vec2(1.0, 1.0)), u.x), u.y);
}
float Fbm(vec2 p) {
    float s = 0.0, a = 0.5;
    for (int i = 0; i < 5; ++i) {
        s += a * Noise(p);
        p = p * 2.1 + 5.3;
        a *= 0.5;
    }
    return s;
}
void main() {
    vec4 far = uInverse * vec4(vNdc, 1.0, 1.0);
    vec3 dir = normalize(far.xyz / far.w - uEye);
    float up = clamp(dir.y, 0.0, 1.0);
    vec3 sky = mix(uFogColor, uZenith, pow(up, 0.55));
    float toward = max(dot(dir, uToSun), 0.0);
    sky += uSunColor * pow(toward, 10.0) * 0.35;
    // Stars, faint, only at night and high enough.
    vec2 cellDir = floor(dir.xz / (dir.y + 1.0) * 300.0);
    sky += vec3(0.9) * step(0.997, Hash(cellDir)) * uNight * smoothstep(0.1, 0.4, up);
    // The sun's disc (or at night the moon's, paler).
    float disc = smoothstep(0.9993, 0.9996, toward);
    sky = mix(sky, mix(vec3(1.0, 0.96, 0.85) * 3.0, vec3(0.85, 0.88, 0.95), uNight), disc);
    // Clouds on a high plane, drifting; their cover and their lit side from the look.
    if (dir.y > 0.0) {
        vec2 p = dir.xz / (dir.y + 0.12) * 1.6 + vec2(uSeconds * 0.004, uSeconds * 0.0015);
        float c = Fbm(p);
        float cover = smoothstep(1.0 - uClouds - 0.1, 1.0 - uClouds + 0.3, c);
        float lit = clamp(0.55 + (Fbm(p + uToSun.xz * 0.08) - c) * 3.0, 0.0, 1.0);
        vec3 cloud = mix(uFogColor * 0.75, mix(vec3(1.0), uSunColor * 1.2, 0.4), lit) + uSunColor * pow(toward, 6.0) * 0.4;
        cloud = mix(cloud, uFogColor, 0.3 * uNight);
        sky = mix(sky, cloud, cover * smoothstep(0.0, 0.2, dir.y) * 0.9 * (1.0 - disc * 0.6));
    }
    // Below the horizon the fog's colour, as the far ground in the fog.
    sky = mix(uFogColor, sky, smoothstep(-0.02, 0.02, dir.y));
    oColor = vec4(sky, 1.0);
}
)";

constexpr const char* kVignetteFragment = R"(#version 330 core
in vec2 vNdc;
uniform float uStrength;
out vec4 oColor;
void main() {
    float edge = smoothstep(0.45, 1.35, length(vNdc * vec2(0.85, 1.0)));
    oColor = vec4(0.45, 0.0, 0.0, edge * uStrength * 0.85);
}
)";

constexpr const char* kShadowVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
uniform mat4 uSunViewProj;
void main() { gl_Position = uSunViewProj * vec4(aPos, 1.0); }
)";

constexpr const char* kShadowFragment = R"(#version 330 core
out vec4 oColor;
void main() { oColor = vec4(1.0); }
)";

void VertexLayout() {
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(WorldVertex),
                          reinterpret_cast<void*>(offsetof(WorldVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(WorldVertex),
                          reinterpret_cast<void*>(offsetof(WorldVertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(WorldVertex),
                          reinterpret_cast<void*>(offsetof(WorldVertex, rgba)));
    // Surface, variant, sky share and a spare byte, as whole numbers.
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_FALSE, sizeof(WorldVertex),
                          reinterpret_cast<void*>(offsetof(WorldVertex, surface)));
}

void PartLayout() {
    for (int column = 0; column < 4; ++column) {
        glEnableVertexAttribArray(4 + column);
        glVertexAttribPointer(
            4 + column, 4, GL_FLOAT, GL_FALSE, sizeof(PartInstance),
            reinterpret_cast<void*>(offsetof(PartInstance, placement) + sizeof(float) * 4 * column));
        glVertexAttribDivisor(4 + column, 1);
    }
    glEnableVertexAttribArray(8);
    glVertexAttribPointer(8, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(PartInstance),
                          reinterpret_cast<void*>(offsetof(PartInstance, rgba)));
    glVertexAttribDivisor(8, 1);
    glEnableVertexAttribArray(9);
    glVertexAttribPointer(9, 4, GL_UNSIGNED_BYTE, GL_FALSE, sizeof(PartInstance),
                          reinterpret_cast<void*>(offsetof(PartInstance, surface)));
    glVertexAttribDivisor(9, 1);
}

// The uniforms the world's fragment shader and its two vertex shaders read, in `Look`'s order.
enum Look {
    kViewProj,
    kEye,
    kToSun,
    kSunColor,
    kSkyLight,
    kGroundLight,
    kZenith,
    kFogColor,
    kFogDensity,
    kDetail,
    kNight,
    kFlashAt,
    kFlashPower,
    kShadowOn,
    kShadowMatrix,
    kShadowMap,
    kShadowTexel,
    kLamps,
    kLampCount
};
constexpr const char* kLookUniforms[] = {
    "uViewProj",     "uEye",        "uToSun",       "uSunColor", "uSkyLight", "uGroundLight", "uZenith",
    "uFogColor",     "uFogDensity", "uDetail",      "uNight",    "uFlashAt",  "uFlashPower",  "uShadowOn",
    "uShadowMatrix", "uShadowMap",  "uShadowTexel", "uLamps",    "uLampCount"};

// Clip space to the shadow map's texture space (0..1 on every axis).
const Mat4 kClipToTexture{0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.5f, 0, 0.5f, 0.5f, 0.5f, 1};

}  // namespace

WorldRenderer::~WorldRenderer() {
    for (unsigned* buffer : {&staticVbo_, &dynamicVbo_, &partVbo_, &instanceVbo_})
        if (*buffer) glDeleteBuffers(1, buffer);
    for (unsigned* vao : {&staticVao_, &dynamicVao_, &skyVao_, &partVao_})
        if (*vao) glDeleteVertexArrays(1, vao);
    if (shadowFramebuffer_) glDeleteFramebuffers(1, &shadowFramebuffer_);
    if (shadowTexture_) glDeleteTextures(1, &shadowTexture_);
    for (unsigned program :
         {worldProgram_, skyProgram_, shadowProgram_, partProgram_, partShadowProgram_, vignetteProgram_})
        if (program) glDeleteProgram(program);
}

bool WorldRenderer::Init(std::string* error) {
    worldProgram_ = LinkProgram(kWorldVertex, kWorldFragment, error);
    skyProgram_ = worldProgram_ ? LinkProgram(kSkyVertex, kSkyFragment, error) : 0;
    shadowProgram_ = skyProgram_ ? LinkProgram(kShadowVertex, kShadowFragment, error) : 0;
    partProgram_ = shadowProgram_ ? LinkProgram(kPartVertex, kWorldFragment, error) : 0;
    partShadowProgram_ = partProgram_ ? LinkProgram(kPartShadowVertex, kShadowFragment, error) : 0;
    vignetteProgram_ = partShadowProgram_ ? LinkProgram(kSkyVertex, kVignetteFragment, error) : 0;
    if (!worldProgram_ || !skyProgram_ || !shadowProgram_ || !partProgram_ || !partShadowProgram_ ||
        !vignetteProgram_)
        return false;
    uVignette_ = glGetUniformLocation(vignetteProgram_, "uStrength");
    const auto at = [](unsigned program, const char* name) { return glGetUniformLocation(program, name); };
    uSkyInverse_ = at(skyProgram_, "uInverse");
    uSkyEye_ = at(skyProgram_, "uEye");
    uSkyToSun_ = at(skyProgram_, "uToSun");
    uSkyFog_ = at(skyProgram_, "uFogColor");
    uSkyZenith_ = at(skyProgram_, "uZenith");
    uSkySun_ = at(skyProgram_, "uSunColor");
    uSkyClouds_ = at(skyProgram_, "uClouds");
    uSkyNight_ = at(skyProgram_, "uNight");
    uSkySeconds_ = at(skyProgram_, "uSeconds");
    uShadowViewProj_ = at(shadowProgram_, "uSunViewProj");
    uPartShadowViewProj_ = at(partShadowProgram_, "uSunViewProj");
    // The part program shares the world's fragment shader and so its uniforms' names.
    for (const char* name : kLookUniforms) partUniforms_.push_back(at(partProgram_, name));
    for (const char* name : kLookUniforms) worldUniforms_.push_back(at(worldProgram_, name));

    glGenVertexArrays(1, &staticVao_);
    glGenBuffers(1, &staticVbo_);
    glBindVertexArray(staticVao_);
    glBindBuffer(GL_ARRAY_BUFFER, staticVbo_);
    VertexLayout();
    glGenVertexArrays(1, &dynamicVao_);
    glGenBuffers(1, &dynamicVbo_);
    glBindVertexArray(dynamicVao_);
    glBindBuffer(GL_ARRAY_BUFFER, dynamicVbo_);
    VertexLayout();
    glGenVertexArrays(1, &skyVao_);
    std::vector<WorldVertex> part;
    BuildPartMesh(part);
    partVertices_ = static_cast<int>(part.size());
    glGenVertexArrays(1, &partVao_);
    glGenBuffers(1, &partVbo_);
    glGenBuffers(1, &instanceVbo_);
    glBindVertexArray(partVao_);
    glBindBuffer(GL_ARRAY_BUFFER, partVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(part.size() * sizeof(WorldVertex)), part.data(),
                 GL_STATIC_DRAW);
    VertexLayout();
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    PartLayout();
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    if (glGetError() != GL_NO_ERROR) {
        if (error) *error = "OpenGL reported an error while setting up the world view";
        return false;
    }
    return true;
}

void WorldRenderer::UploadStatic(const std::vector<WorldVertex>& vertices) {
    glBindBuffer(GL_ARRAY_BUFFER, staticVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(WorldVertex)),
                 vertices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    staticVertices_ = vertices.size();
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

void WorldRenderer::CountRanges() {
    for (int c : counts_) Count(c / 3);
}

size_t WorldRenderer::GpuBytes() const {
    return (staticVertices_ + dynamicCapacity_ + static_cast<size_t>(partVertices_)) * sizeof(WorldVertex) +
           instanceCapacity_ * sizeof(PartInstance) +
           static_cast<size_t>(shadowSize_) * static_cast<size_t>(shadowSize_) * 4;
}

void WorldRenderer::SetRanges(const std::vector<VertexRange>& ranges) {
    firsts_.clear();
    counts_.clear();
    for (const VertexRange& r : ranges) {
        firsts_.push_back(r.first);
        counts_.push_back(r.count);
    }
}

void WorldRenderer::DrawShadowMap(const std::vector<VertexRange>& ranges, VertexRange opaque,
                                  const Mat4& sunViewProjection, int size) {
    if (size != shadowSize_) {
        // Made (or remade, when the preset changes) at the size asked for: 24-bit depth compared
        // in the lookup, filtered, so that each lookup already blends four texels.
        if (!shadowTexture_) glGenTextures(1, &shadowTexture_);
        glBindTexture(GL_TEXTURE_2D, shadowTexture_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT,
                     GL_UNSIGNED_INT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glBindTexture(GL_TEXTURE_2D, 0);
        if (!shadowFramebuffer_) glGenFramebuffers(1, &shadowFramebuffer_);
        GLint previous = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFramebuffer_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture_, 0);
        const GLenum none = GL_NONE;
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
        shadowSize_ = size;
    }
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFramebuffer_);
    glViewport(0, 0, size, size);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    // Both sides cast (figures are not closed), pushed back by their slope against acne.
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 3.0f);
    glUseProgram(shadowProgram_);
    glUniformMatrix4fv(uShadowViewProj_, 1, GL_FALSE, glm::value_ptr(sunViewProjection));
    if (!ranges.empty()) {
        SetRanges(ranges);
        glBindVertexArray(staticVao_);
        MultiDrawArrays(GL_TRIANGLES, firsts_.data(), counts_.data(), static_cast<int>(firsts_.size()));
        CountRanges();
    }
    if (opaque.count > 0) {
        glBindVertexArray(dynamicVao_);
        glDrawArrays(GL_TRIANGLES, opaque.first, opaque.count);
        Count(opaque.count / 3);
    }
    if (instances_ > 0) {
        glUseProgram(partShadowProgram_);
        glUniformMatrix4fv(uPartShadowViewProj_, 1, GL_FALSE, glm::value_ptr(sunViewProjection));
        glBindVertexArray(partVao_);
        glDrawArraysInstanced(GL_TRIANGLES, 0, partVertices_, instances_);
        Count(partVertices_ / 3 * instances_);
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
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

void WorldRenderer::Use(const Mat4& viewProjection, const WorldLook& look, bool parts) {
    const std::vector<int>& u = parts ? partUniforms_ : worldUniforms_;
    glUseProgram(parts ? partProgram_ : worldProgram_);
    glUniformMatrix4fv(u[kViewProj], 1, GL_FALSE, glm::value_ptr(viewProjection));
    glUniform3fv(u[kEye], 1, glm::value_ptr(look.eye));
    glUniform3fv(u[kToSun], 1, glm::value_ptr(look.toSun));
    glUniform3fv(u[kSunColor], 1, glm::value_ptr(look.sunColor));
    glUniform3fv(u[kSkyLight], 1, glm::value_ptr(look.skyLight));
    glUniform3fv(u[kGroundLight], 1, glm::value_ptr(look.groundLight));
    glUniform3fv(u[kZenith], 1, glm::value_ptr(look.zenith));
    glUniform3fv(u[kFogColor], 1, glm::value_ptr(look.fogColor));
    glUniform1f(u[kFogDensity], look.fogDensity);
    glUniform1f(u[kDetail], look.detail ? 1.0f : 0.0f);
    glUniform1f(u[kNight], look.night);
    glUniform3fv(u[kFlashAt], 1, glm::value_ptr(look.flashAt));
    glUniform1f(u[kFlashPower], look.flashPower);
    const bool shadows = look.shadows && shadowTexture_;
    glUniform1f(u[kShadowOn], shadows ? 1.0f : 0.0f);
    const Mat4 shadowMatrix = kClipToTexture * look.shadowViewProjection;
    glUniformMatrix4fv(u[kShadowMatrix], 1, GL_FALSE, glm::value_ptr(shadowMatrix));
    glUniform4fv(u[kLamps], static_cast<int>(look.lamps.size()), glm::value_ptr(look.lamps[0]));
    glUniform1i(u[kLampCount], look.lampCount);
    glUniform1f(u[kShadowTexel], shadowSize_ > 0 ? 0.5f / static_cast<float>(shadowSize_) : 0.0f);
    // The sampler always has a depth texture with comparison bound, as the shader's type wants.
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadowTexture_);
    glUniform1i(u[kShadowMap], 1);
    glActiveTexture(GL_TEXTURE0);
}

void WorldRenderer::UploadParts(const std::vector<PartInstance>& parts) {
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    if (parts.size() > instanceCapacity_) {
        instanceCapacity_ = std::max(parts.size() + parts.size() / 2, static_cast<size_t>(256));
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity_ * sizeof(PartInstance)),
                     nullptr, GL_STREAM_DRAW);
    }
    if (!parts.empty())
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(parts.size() * sizeof(PartInstance)),
                        parts.data());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    instances_ = static_cast<int>(parts.size());
}

void WorldRenderer::DrawParts(const Mat4& viewProjection, const WorldLook& look) {
    if (instances_ <= 0) return;
    Use(viewProjection, look, true);
    SetBlend(Blend::Opaque);
    glBindVertexArray(partVao_);
    glDrawArraysInstanced(GL_TRIANGLES, 0, partVertices_, instances_);
    Count(partVertices_ / 3 * instances_);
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
    Use(viewProjection, look, false);
    SetBlend(Blend::Opaque);
    SetRanges(ranges);
    glBindVertexArray(staticVao_);
    MultiDrawArrays(GL_TRIANGLES, firsts_.data(), counts_.data(), static_cast<int>(firsts_.size()));
    CountRanges();
}

void WorldRenderer::DrawDynamic(VertexRange range, const Mat4& viewProjection, const WorldLook& look,
                                Blend blend) {
    if (range.count <= 0) return;
    Use(viewProjection, look, false);
    SetBlend(blend);
    if (blend == Blend::Alpha || blend == Blend::Additive) {
        // Marks and shadows lie on surfaces: pulled towards the eye so that they win the depth test.
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(-1.0f, -2.0f);
    }
    glBindVertexArray(dynamicVao_);
    glDrawArrays(GL_TRIANGLES, range.first, range.count);
    Count(range.count / 3);
    glDisable(GL_POLYGON_OFFSET_FILL);
}

void WorldRenderer::DrawSky(const Mat4& viewProjection, const WorldLook& look) {
    glUseProgram(skyProgram_);
    const Mat4 inverse = glm::inverse(viewProjection);
    glUniformMatrix4fv(uSkyInverse_, 1, GL_FALSE, glm::value_ptr(inverse));
    glUniform3fv(uSkyEye_, 1, glm::value_ptr(look.eye));
    glUniform3fv(uSkyToSun_, 1, glm::value_ptr(look.toSun));
    glUniform3fv(uSkyFog_, 1, glm::value_ptr(look.fogColor));
    glUniform3fv(uSkyZenith_, 1, glm::value_ptr(look.zenith));
    glUniform3fv(uSkySun_, 1, glm::value_ptr(look.sunColor));
    glUniform1f(uSkyClouds_, look.clouds);
    glUniform1f(uSkyNight_, look.night);
    glUniform1f(uSkySeconds_, look.seconds);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    glDepthFunc(GL_LEQUAL);  // only where the depth buffer still holds the far plane
    glBindVertexArray(skyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    Count(1);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
}

void WorldRenderer::DrawVignette(float strength) {
    glUseProgram(vignetteProgram_);
    glUniform1f(uVignette_, strength);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    glBindVertexArray(skyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    Count(1);
    glEnable(GL_DEPTH_TEST);
}

void WorldRenderer::ClearDepth() {
    // Needed before the clear, which does nothing while depth writes are off, as a blended draw
    // leaves them.
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
}

void WorldRenderer::End() {
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
    glFrontFace(GL_CCW);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(0);
    glUseProgram(0);
}

}  // namespace velmora::app
