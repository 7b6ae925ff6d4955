// Building the city's pieces.
#include "app/world/city.h"

#include <array>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace velmora::app {
namespace {

Color Shade(Color c, float f) {
    return {c.r * f, c.g * f, c.b * f, c.a};
}
Color Mix(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// A number from where a prop stands, the same on every run.
uint32_t PlaceHash(Vec3 p) {
    uint32_t h = 2166136261u;
    for (float v : {p.x, p.y, p.z}) {
        h ^= static_cast<uint32_t>(static_cast<int32_t>(std::lround(v * 10)));
        h *= 16777619u;
        h ^= h >> 13;
    }
    return h;
}

// Scales the unit cube to size, moves it to its centre and then into the frame, so centre and size
// are given in the frame's own axes.
void PlacedBox(MeshBuilder& mesh, const Mat4& frame, Vec3 centre, Vec3 size, Color color,
               Surface surface = Surface::Lit) {
    mesh.Box(frame * glm::scale(glm::translate(Mat4(1), centre), size), color, surface);
}

// A frame at the box's centre whose +Z runs along the box's longer side on the ground; `size`
// comes back as width, height, length in that frame.
Mat4 AlongLength(const Mat4& toWorld, Vec3 centre, Vec3& size) {
    // Turning by 90 degrees about the vertical sends the frame's +Z along the old +X. A box of 4.5
    // x 1.4 x 1.8 comes back as 1.8 x 1.4 x 4.5 and fills the same space. Callers must read size
    // only after this call.
    Mat4 frame = toWorld * glm::translate(Mat4(1), centre);
    if (size.x > size.z) {
        frame = frame * glm::rotate(Mat4(1), glm::radians(90.0f), kUp);
        size = {size.z, size.y, size.x};
    }
    return frame;
}

// The facade's variant byte: material (0 brick, 1 concrete, 2 plaster, 3 glass), window style,
// and whether the ground floor is a row of shops. The shader reads the same bits.
uint8_t FacadeVariant(uint32_t hash, float height) {
    uint32_t material = hash % 3;
    if (height > 26 && (hash >> 4) % 3 != 0) material = 3;  // the tall ones mostly glass towers
    const uint32_t style = (hash >> 8) % 8;
    const uint32_t shop = (hash >> 12) % 4 != 0 ? 1 : 0;
    return static_cast<uint8_t>(material | style << 2 | shop << 5);
}

const std::array<Color, 6> kAwnings{{{0.62f, 0.12f, 0.1f, 1},
                                     {0.1f, 0.32f, 0.2f, 1},
                                     {0.12f, 0.2f, 0.42f, 1},
                                     {0.75f, 0.55f, 0.15f, 1},
                                     {0.35f, 0.2f, 0.35f, 1},
                                     {0.82f, 0.8f, 0.74f, 1}}};

// How far the street's darkening at a wall's foot reaches, and how dark it gets.
constexpr float kFootReach = 1.6f;  // metres out from the wall
constexpr float kFootOpen = 0.45f;  // the sky's share right at the corner
constexpr float kWallFoot = 1.4f;   // metres up the wall the same darkening climbs

void Building(MeshBuilder& mesh, const Mat4& toWorld, Vec3 centre, Vec3 size, Color color) {
    const Vec3 origin = Vec3(toWorld * glm::vec4(centre, 1));
    const uint32_t hash = PlaceHash(origin);
    const uint8_t variant = FacadeVariant(hash, size.y);
    const auto place = [&](Vec3 local) { return Vec3(toWorld * glm::vec4(centre + local, 1)); };
    const Vec3 half = size * 0.5f;
    const float bottom = -half.y;

    // The walls, each in two bands: the foot, which the street shuts in, and the rest.
    mesh.SetVariant(variant);
    const Vec3 sides[4] = {{1, 0, 0}, {0, 0, 1}, {-1, 0, 0}, {0, 0, -1}};
    for (const Vec3& n : sides) {
        const Vec3 along{-n.z, 0, n.x};  // the wall's run, seen from outside
        const float outward = std::fabs(n.x) > 0 ? half.x : half.z;
        const float reach = std::fabs(n.x) > 0 ? half.z : half.x;
        const Vec3 a = n * outward - along * reach, b = n * outward + along * reach;
        const Vec3 worldNormal = glm::normalize(Vec3(toWorld * glm::vec4(n, 0)));
        const float foot = std::min(kWallFoot, size.y);
        mesh.ShadedQuad({place(a + Vec3{0, bottom, 0}), place(b + Vec3{0, bottom, 0}),
                         place(b + Vec3{0, bottom + foot, 0}), place(a + Vec3{0, bottom + foot, 0})},
                        worldNormal, color, Surface::Facade, {kFootOpen, kFootOpen, 1, 1});
        mesh.ShadedQuad({place(a + Vec3{0, bottom + foot, 0}), place(b + Vec3{0, bottom + foot, 0}),
                         place(b + Vec3{0, half.y, 0}), place(a + Vec3{0, half.y, 0})},
                        worldNormal, color, Surface::Facade, {1, 1, 1, 1});
        // The street at the wall's foot, darkened towards the corner (a strip a little above the
        // ground, drawn with the ground's own look).
        const Vec3 out = n * kFootReach;
        const Vec3 up{0, bottom + 0.015f, 0};
        mesh.SetVariant(0);
        mesh.ShadedQuad({place(a + up), place(b + up), place(b + out + along * kFootReach + up),
                         place(a + out - along * kFootReach + up)},
                        kUp, color, Surface::Ground, {kFootOpen, kFootOpen, 1, 1});
        mesh.SetVariant(variant);

        // Awnings over some of the shops, on the same bays as the shader's shop fronts.
        if (!(variant >> 5 & 1) || size.y < 5) continue;
        const float bay = 2.4f + 0.2f * static_cast<float>((variant >> 2) & 7);
        const float unit = bay * 2;
        const Vec3 worldAlong = glm::normalize(Vec3(toWorld * glm::vec4(along, 0)));
        const Vec3 faceCentre = place(n * outward + Vec3{0, bottom, 0});
        // The shader's run along the wall is measured from the world's origin.
        const float x0 = glm::dot(Vec2{faceCentre.x, faceCentre.z} - Vec2{worldAlong.x, worldAlong.z} * reach,
                                  Vec2{worldAlong.x, worldAlong.z});
        for (float k = std::ceil(x0 / unit); (k + 1) * unit <= x0 + 2 * reach; k += 1) {
            const uint32_t h = PlaceHash(faceCentre + worldAlong * k);
            if (h % 3 == 0) continue;
            const float mid = (k + 0.5f) * unit - x0 - reach;  // along the wall from its middle
            const Vec3 at = faceCentre + worldAlong * mid + worldNormal * 0.55f + kUp * 2.45f;
            Mat4 frame(1);
            frame[0] = glm::vec4(worldAlong, 0);
            frame[1] = glm::vec4(kUp, 0);
            frame[2] = glm::vec4(worldNormal, 0);
            frame[3] = glm::vec4(at, 1);
            const Color cloth = kAwnings[h / 3 % kAwnings.size()];
            mesh.SetVariant(0);
            mesh.Box(frame * glm::rotate(Mat4(1), glm::radians(24.0f), kRight) *
                         glm::scale(Mat4(1), Vec3{unit * 0.86f, 0.05f, 1.2f}),
                     cloth);
            mesh.Box(frame * glm::translate(Mat4(1), Vec3{0, -0.38f, 0.55f}) *
                         glm::scale(Mat4(1), Vec3{unit * 0.86f, 0.22f, 0.03f}),
                     Shade(cloth, 0.8f));
            mesh.SetVariant(variant);
        }
    }
    mesh.SetVariant(variant);
    mesh.Quad(place({-half.x, half.y, -half.z}), place({-half.x, half.y, half.z}),
              place({half.x, half.y, half.z}), place({half.x, half.y, -half.z}),
              Vec3(toWorld * glm::vec4(kUp, 0)), color, Surface::Facade);
    mesh.SetVariant(0);

    // The roof's edge: a ledge round the top, and a plant room that breaks the skyline.
    const float top = centre.y + half.y;
    const Color ledge = variant % 4 == 3 ? Shade(color, 0.5f) : Shade(color, 0.72f);
    PlacedBox(mesh, toWorld, {centre.x, top + 0.2f, centre.z}, {size.x + 0.3f, 0.4f, size.z + 0.3f}, ledge);
    PlacedBox(mesh, toWorld, {centre.x, top + 0.55f, centre.z - half.z + 0.1f}, {size.x, 0.5f, 0.2f}, ledge);
    PlacedBox(mesh, toWorld, {centre.x, top + 0.55f, centre.z + half.z - 0.1f}, {size.x, 0.5f, 0.2f}, ledge);
    PlacedBox(mesh, toWorld, {centre.x - half.x + 0.1f, top + 0.55f, centre.z}, {0.2f, 0.5f, size.z}, ledge);
    PlacedBox(mesh, toWorld, {centre.x + half.x - 0.1f, top + 0.55f, centre.z}, {0.2f, 0.5f, size.z}, ledge);
    if (size.x > 6 && size.z > 6) {
        PlacedBox(mesh, toWorld, {centre.x + size.x * 0.18f, top + 1.0f, centre.z - size.z * 0.15f},
                  {size.x * 0.25f, 1.6f, size.z * 0.22f}, Shade(color, 0.85f));
        // Air conditioning and a water tank.
        PlacedBox(mesh, toWorld, {centre.x - size.x * 0.2f, top + 0.5f, centre.z + size.z * 0.2f},
                  {1.6f, 0.9f, 1.0f}, Color{0.55f, 0.56f, 0.57f, 1});
        if (hash % 2 == 0)
            mesh.Cylinder(toWorld *
                              glm::translate(Mat4(1), Vec3{centre.x - size.x * 0.25f, top + 1.6f,
                                                           centre.z - size.z * 0.2f}) *
                              glm::rotate(Mat4(1), glm::radians(90.0f), kForward) *
                              glm::scale(Mat4(1), Vec3{2.4f, 2.0f, 2.0f}),
                          10, Color{0.36f, 0.27f, 0.2f, 1});
    }
}

// Cars: a saloon, a hatchback or a van, in one of the city's paints, with wheels, glass, lights
// and bumpers. A wreck is the same car burnt out, tyres gone and glass broken.
const std::array<Color, 8> kPaints{{{0.75f, 0.75f, 0.74f, 1},
                                    {0.12f, 0.12f, 0.13f, 1},
                                    {0.55f, 0.08f, 0.07f, 1},
                                    {0.12f, 0.22f, 0.45f, 1},
                                    {0.85f, 0.66f, 0.1f, 1},
                                    {0.9f, 0.9f, 0.88f, 1},
                                    {0.2f, 0.35f, 0.25f, 1},
                                    {0.45f, 0.47f, 0.5f, 1}}};

void Car(MeshBuilder& mesh, const Mat4& toWorld, Vec3 centre, Vec3 size, bool wrecked) {
    const uint32_t hash = PlaceHash(Vec3(toWorld * glm::vec4(centre, 1)));
    const Mat4 f = AlongLength(toWorld, centre, size);
    const float w = size.x, h = size.y, l = size.z;
    const int body = static_cast<int>(hash % 3);  // 0 saloon, 1 hatchback, 2 van
    Color paint = kPaints[(hash >> 3) % kPaints.size()];
    if (wrecked) paint = Mix(Shade(paint, 0.35f), Color{0.22f, 0.14f, 0.1f, 1}, 0.5f);
    const float wheel = std::min(0.66f, h * 0.44f);
    const float bottom = -h * 0.5f;
    const Color tyre{0.05f, 0.05f, 0.055f, 1}, rim{0.62f, 0.63f, 0.65f, 1};
    for (float x : {-1.0f, 1.0f})
        for (float z : {-1.0f, 1.0f}) {
            const Vec3 at{x * (w * 0.5f - 0.14f), bottom + wheel * 0.5f, z * l * 0.32f};
            const Mat4 m = f * glm::translate(Mat4(1), at);
            if (!wrecked) mesh.Cylinder(m * glm::scale(Mat4(1), Vec3{0.24f, wheel, wheel}), 10, tyre);
            mesh.Cylinder(m * glm::translate(Mat4(1), Vec3{x * 0.02f, wrecked ? -0.08f : 0.0f, 0}) *
                              glm::scale(Mat4(1), Vec3{0.22f, wheel * 0.55f, wheel * 0.55f}),
                          8, wrecked ? Color{0.2f, 0.13f, 0.1f, 1} : rim);
        }
    const float sink = wrecked ? 0.12f : 0.0f;
    const float bodyLow = bottom + wheel * 0.42f - sink;
    const float bodyHeight = body == 2 ? h * 0.5f : h * 0.36f;
    PlacedBox(mesh, f, {0, bodyLow + bodyHeight * 0.5f, 0}, {w, bodyHeight, l * 0.97f}, paint);
    // Bumpers and a dark sill all round.
    const Color trim{0.08f, 0.08f, 0.09f, 1};
    PlacedBox(mesh, f, {0, bodyLow + 0.12f, l * 0.49f}, {w * 1.01f, 0.22f, 0.12f}, trim);
    PlacedBox(mesh, f, {0, bodyLow + 0.12f, -l * 0.49f}, {w * 1.01f, 0.22f, 0.12f}, trim);
    PlacedBox(mesh, f, {0, bodyLow + 0.06f, 0}, {w * 1.02f, 0.12f, l * 0.7f}, trim);

    // The cabin: glass with pillars, set back on a saloon, at the back on a hatchback, all the
    // length of a van.
    const float cabinLow = bodyLow + bodyHeight;
    const float cabinHeight = h * 0.5f - cabinLow - sink;
    const float cabinLength = body == 0 ? l * 0.46f : body == 1 ? l * 0.56f : l * 0.62f;
    const float cabinAt = body == 0 ? -l * 0.04f : body == 1 ? -l * 0.12f : -l * 0.16f;
    const Color glass = wrecked ? Color{0.05f, 0.05f, 0.05f, 1} : Color{0.1f, 0.13f, 0.17f, 1};
    PlacedBox(mesh, f, {0, cabinLow + cabinHeight * 0.5f, cabinAt},
              {w * 0.84f, cabinHeight * 0.96f, cabinLength}, glass);
    // Pillars and the roof in the paint.
    for (float x : {-1.0f, 1.0f})
        for (float z : {-0.5f, 0.0f, 0.5f})
            PlacedBox(mesh, f,
                      {x * w * 0.415f, cabinLow + cabinHeight * 0.5f, cabinAt + z * cabinLength * 0.96f},
                      {0.06f, cabinHeight, 0.1f}, paint);
    PlacedBox(mesh, f, {0, cabinLow + cabinHeight - 0.03f, cabinAt}, {w * 0.86f, 0.07f, cabinLength * 0.98f},
              paint);

    // Lights: head lamps glow, rear lamps red, and a number plate at each end.
    for (float x : {-1.0f, 1.0f}) {
        const float lampY = bodyLow + bodyHeight * 0.72f;
        PlacedBox(mesh, f, {x * w * 0.34f, lampY, l * 0.487f}, {w * 0.2f, 0.1f, 0.04f},
                  wrecked ? Color{0.1f, 0.1f, 0.1f, 1} : Color{0.95f, 0.93f, 0.8f, 1},
                  wrecked ? Surface::Lit : Surface::Glow);
        PlacedBox(mesh, f, {x * w * 0.36f, lampY, -l * 0.487f}, {w * 0.16f, 0.09f, 0.04f},
                  wrecked ? Color{0.1f, 0.05f, 0.05f, 1} : Color{0.75f, 0.06f, 0.05f, 1});
    }
    for (float z : {-1.0f, 1.0f})
        PlacedBox(mesh, f, {0, bodyLow + 0.28f, z * l * 0.5f}, {0.5f, 0.12f, 0.02f},
                  Color{0.9f, 0.88f, 0.8f, 1});
    if (body == 2 && !wrecked)  // a van's side stripe
        for (float x : {-1.0f, 1.0f})
            PlacedBox(mesh, f, {x * w * 0.505f, bodyLow + bodyHeight * 0.5f, 0}, {0.01f, 0.12f, l * 0.9f},
                      Mix(paint, Color{0.9f, 0.3f, 0.1f, 1}, 0.7f));
}

void Container(MeshBuilder& mesh, const Mat4& toWorld, Vec3 centre, Vec3 size, Color color) {
    const uint32_t hash = PlaceHash(Vec3(toWorld * glm::vec4(centre, 1)));
    const std::array<Color, 4> paints{
        {color, {0.55f, 0.2f, 0.12f, 1}, {0.2f, 0.38f, 0.25f, 1}, {0.6f, 0.5f, 0.2f, 1}}};
    color = paints[hash % paints.size()];
    const Mat4 f = AlongLength(toWorld, centre, size);
    PlacedBox(mesh, f, {0, 0, 0}, size, color);
    const int ribs = std::clamp(static_cast<int>(size.z / 0.6f), 2, 24);
    const Color rib = Shade(color, 0.78f);
    for (int i = 0; i < ribs; ++i) {
        const float z = -size.z * 0.5f + size.z * (static_cast<float>(i) + 0.5f) / static_cast<float>(ribs);
        for (float x : {-1.0f, 1.0f})
            PlacedBox(mesh, f, {x * (size.x * 0.5f + 0.025f), 0, z}, {0.05f, size.y * 0.94f, 0.12f}, rib);
    }
    PlacedBox(mesh, f, {0, 0, size.z * 0.5f + 0.02f}, {size.x * 0.96f, size.y * 0.96f, 0.04f},
              Shade(color, 0.88f));
    // The doors' locking bars.
    for (float x : {-0.3f, -0.1f, 0.1f, 0.3f})
        PlacedBox(mesh, f, {x * size.x, 0, size.z * 0.5f + 0.05f}, {0.04f, size.y * 0.9f, 0.04f},
                  Color{0.3f, 0.3f, 0.3f, 1});
}

void Crate(MeshBuilder& mesh, const Mat4& toWorld, Vec3 centre, Vec3 size, Color) {
    const Color color{0.5f, 0.36f, 0.2f, 1};
    const Mat4 f = toWorld * glm::translate(Mat4(1), centre);
    PlacedBox(mesh, f, {0, 0, 0}, size * 0.98f, color);
    const float e = 0.09f * std::min({size.x, size.y, size.z});
    const Color edge = Shade(color, 0.62f);
    const Vec3 half = size * 0.5f;
    for (float a : {-1.0f, 1.0f}) {
        for (float b : {-1.0f, 1.0f}) {
            PlacedBox(mesh, f, {0, a * (half.y - e * 0.5f), b * (half.z - e * 0.5f)}, {size.x, e, e}, edge);
            PlacedBox(mesh, f, {a * (half.x - e * 0.5f), 0, b * (half.z - e * 0.5f)}, {e, size.y, e}, edge);
            PlacedBox(mesh, f, {a * (half.x - e * 0.5f), b * (half.y - e * 0.5f), 0}, {e, e, size.z}, edge);
        }
    }
    // A diagonal brace on each side.
    for (float s : {-1.0f, 1.0f}) {
        PlacedBox(mesh,
                  f * glm::translate(Mat4(1), Vec3{0, 0, s * (half.z + 0.005f)}) *
                      glm::rotate(Mat4(1), glm::radians(45.0f), kForward),
                  {0, 0, 0}, {size.x * 1.25f, e, 0.02f}, edge);
        PlacedBox(mesh,
                  f * glm::translate(Mat4(1), Vec3{s * (half.x + 0.005f), 0, 0}) *
                      glm::rotate(Mat4(1), glm::radians(45.0f), kRight),
                  {0, 0, 0}, {0.02f, e, size.z * 1.25f}, edge);
    }
}

// Street furniture. Each fills the box of its prop: the collider the player and the enemies
// meet is the one the model shows.
// The lamp's arm reaches out over the street it stands beside (streets run every 40 m, 20 m off
// the blocks' centres).
Mat4 LampFrame(const Mat4& toWorld, Vec3 centre, Vec3 size) {
    const Vec3 base = Vec3(toWorld * glm::vec4(centre - Vec3{0, size.y * 0.5f, 0}, 1));
    const auto offStreet = [](float v) { return v - 20 - 40 * std::round((v - 20) / 40); };
    const float ux = offStreet(base.x), uz = offStreet(base.z);
    const Vec3 out =
        std::fabs(ux) < std::fabs(uz) ? Vec3{ux > 0 ? -1.0f : 1.0f, 0, 0} : Vec3{0, 0, uz > 0 ? -1.0f : 1.0f};
    Mat4 frame(1);
    frame[0] = glm::vec4(glm::cross(kUp, out), 0);
    frame[1] = glm::vec4(kUp, 0);
    frame[2] = glm::vec4(out, 0);
    frame[3] = glm::vec4(base, 1);
    return frame;
}

void LampPost(MeshBuilder& mesh, const Mat4& toWorld, Vec3 centre, Vec3 size) {
    const Mat4 f = LampFrame(toWorld, centre, size);
    const Color metal{0.16f, 0.17f, 0.18f, 1};
    PlacedBox(mesh, f, {0, 0.3f, 0}, {0.32f, 0.6f, 0.32f}, metal);
    mesh.Cylinder(f * glm::translate(Mat4(1), Vec3{0, size.y * 0.5f, 0}) *
                      glm::rotate(Mat4(1), glm::radians(90.0f), kForward) *
                      glm::scale(Mat4(1), Vec3{size.y, 0.14f, 0.14f}),
                  8, metal);
    PlacedBox(mesh, f, {0, size.y - 0.05f, 0.7f}, {0.1f, 0.08f, 1.4f}, metal);
    PlacedBox(mesh, f, {0, size.y - 0.12f, 1.35f}, {0.3f, 0.12f, 0.55f}, metal);
    PlacedBox(mesh, f, {0, size.y - 0.2f, 1.35f}, {0.24f, 0.04f, 0.46f}, Color{1.0f, 0.9f, 0.65f, 1},
              Surface::Glow);
}

void Bin(MeshBuilder& mesh, const Mat4& toWorld, Vec3 centre, Vec3 size) {
    const Mat4 f = toWorld * glm::translate(Mat4(1), centre);
    const Color body{0.15f, 0.3f, 0.2f, 1};
    PlacedBox(mesh, f, {0, -size.y * 0.05f, 0}, {size.x * 0.95f, size.y * 0.9f, size.z * 0.95f}, body);
    PlacedBox(mesh, f, {0, size.y * 0.45f, 0}, {size.x, size.y * 0.1f, size.z}, Shade(body, 0.7f));
    for (float x : {-1.0f, 1.0f})
        mesh.Cylinder(
            f * glm::translate(Mat4(1), Vec3{x * size.x * 0.3f, -size.y * 0.5f + 0.08f, -size.z * 0.5f}) *
                glm::scale(Mat4(1), Vec3{0.06f, 0.16f, 0.16f}),
            8, Color{0.05f, 0.05f, 0.05f, 1});
}

void Barrier(MeshBuilder& mesh, const Mat4& toWorld, Vec3 centre, Vec3 size) {
    const Mat4 f = AlongLength(toWorld, centre, size);
    const Color concrete{0.62f, 0.6f, 0.56f, 1};
    PlacedBox(mesh, f, {0, -size.y * 0.3f, 0}, {size.x, size.y * 0.4f, size.z}, concrete);
    PlacedBox(mesh, f, {0, size.y * 0.2f, 0}, {size.x * 0.45f, size.y * 0.6f, size.z}, concrete);
    // Red and white bands along the top.
    const int bands = std::max(2, static_cast<int>(size.z / 0.5f));
    for (int i = 0; i < bands; ++i) {
        const float z = -size.z * 0.5f + size.z * (static_cast<float>(i) + 0.5f) / static_cast<float>(bands);
        PlacedBox(mesh, f, {0, size.y * 0.42f, z},
                  {size.x * 0.47f, size.y * 0.14f, size.z / static_cast<float>(bands)},
                  i % 2 ? Color{0.9f, 0.9f, 0.88f, 1} : Color{0.75f, 0.1f, 0.08f, 1});
    }
}

void Bench(MeshBuilder& mesh, const Mat4& toWorld, Vec3 centre, Vec3 size) {
    const Mat4 f = AlongLength(toWorld, centre, size);
    const Vec3 half = size * 0.5f;
    const Color wood{0.45f, 0.3f, 0.17f, 1}, iron{0.1f, 0.1f, 0.11f, 1};
    for (float z : {-0.4f, 0.4f}) {
        PlacedBox(mesh, f, {0, -half.y + 0.22f, z * size.z}, {size.x, 0.44f, 0.06f}, iron);
        PlacedBox(mesh, f, {-half.x + 0.05f, 0.1f, z * size.z}, {0.06f, size.y * 0.8f, 0.06f}, iron);
    }
    for (float x : {-0.3f, 0.0f, 0.3f})
        PlacedBox(mesh, f, {x * size.x, -half.y + 0.46f, 0}, {size.x * 0.28f, 0.04f, size.z}, wood);
    for (float y : {0.25f, 0.45f})
        PlacedBox(mesh, f, {-half.x + 0.08f, -half.y + 0.5f + y, 0}, {0.04f, 0.14f, size.z}, wood);
}

void TrafficLight(MeshBuilder& mesh, const Mat4& toWorld, Vec3 centre, Vec3 size) {
    const Mat4 f = toWorld * glm::translate(Mat4(1), centre - Vec3{0, size.y * 0.5f, 0});
    const Color metal{0.12f, 0.13f, 0.12f, 1};
    mesh.Cylinder(f * glm::translate(Mat4(1), Vec3{0, size.y * 0.5f, 0}) *
                      glm::rotate(Mat4(1), glm::radians(90.0f), kForward) *
                      glm::scale(Mat4(1), Vec3{size.y, 0.12f, 0.12f}),
                  8, metal);
    PlacedBox(mesh, f, {0, size.y - 0.55f, 0.05f}, {0.3f, 0.9f, 0.25f}, metal);
    const Color lamps[3] = {{0.9f, 0.1f, 0.05f, 1}, {0.25f, 0.2f, 0.05f, 1}, {0.05f, 0.2f, 0.08f, 1}};
    for (int i = 0; i < 3; ++i)
        PlacedBox(mesh, f, {0, size.y - 0.25f - 0.28f * static_cast<float>(i), 0.18f}, {0.16f, 0.16f, 0.02f},
                  lamps[i], i == 0 ? Surface::Glow : Surface::Lit);
}

// A heap of what the street lost: planks, a tyre, bags and broken concrete.
void Debris(MeshBuilder& mesh, const Mat4& toWorld, Vec3 centre, Vec3 size) {
    const uint32_t hash = PlaceHash(Vec3(toWorld * glm::vec4(centre, 1)));
    const Mat4 f = toWorld * glm::translate(Mat4(1), centre - Vec3{0, size.y * 0.5f, 0});
    const Color colors[4] = {
        {0.4f, 0.3f, 0.2f, 1}, {0.45f, 0.44f, 0.42f, 1}, {0.08f, 0.08f, 0.08f, 1}, {0.15f, 0.18f, 0.12f, 1}};
    for (uint32_t i = 0; i < 7; ++i) {
        const uint32_t h = hash * (i + 3) * 2654435761u;
        const float x = (static_cast<float>(h % 100) / 100 - 0.5f) * size.x * 0.7f;
        const float z = (static_cast<float>(h / 100 % 100) / 100 - 0.5f) * size.z * 0.7f;
        const float s = 0.25f + static_cast<float>(h / 10000 % 50) / 100;
        const float turn = static_cast<float>(h % 360);
        PlacedBox(mesh,
                  f * glm::translate(Mat4(1), Vec3{x, s * 0.3f, z}) *
                      glm::rotate(Mat4(1), glm::radians(turn), kUp) *
                      glm::rotate(Mat4(1), glm::radians(12.0f), kRight),
                  {0, 0, 0}, {s * 1.6f, std::min(s * 0.6f, size.y), s}, colors[i % 4]);
    }
}

}  // namespace

Vec3 LampLight(const Mat4& toWorld, Vec3 centre, Vec3 size) {
    return Vec3(LampFrame(toWorld, centre, size) * glm::vec4(0, size.y - 0.35f, 1.35f, 1));
}

// Kinds are solid unless named here, so an unknown one counts as geometry and BuildProp gives it a
// plain box. A new kind that should not be drawn has to be added to this test.
bool IsSolidProp(std::string_view kind) {
    return kind != "zone" && kind != "marker";
}

bool HasPropModel(std::string_view kind) {
    for (std::string_view k : {"building", "ground", "wall", "car", "wreck", "container", "crate", "lamp",
                               "bin", "barrier", "bench", "traffic_light", "debris"})
        if (kind == k) return true;
    return false;
}

void BuildProp(MeshBuilder& mesh, std::string_view kind, const Mat4& toWorld, Vec3 centre, Vec3 size,
               Color color) {
    color.a = 1;
    mesh.SetVariant(0);
    if (kind == "building")
        Building(mesh, toWorld, centre, size, color);
    else if (kind == "car" || kind == "wreck")
        Car(mesh, toWorld, centre, size, kind == "wreck");
    else if (kind == "container")
        Container(mesh, toWorld, centre, size, color);
    else if (kind == "crate")
        Crate(mesh, toWorld, centre, size, color);
    else if (kind == "lamp")
        LampPost(mesh, toWorld, centre, size);
    else if (kind == "bin")
        Bin(mesh, toWorld, centre, size);
    else if (kind == "barrier")
        Barrier(mesh, toWorld, centre, size);
    else if (kind == "bench")
        Bench(mesh, toWorld, centre, size);
    else if (kind == "traffic_light")
        TrafficLight(mesh, toWorld, centre, size);
    else if (kind == "debris")
        Debris(mesh, toWorld, centre, size);
    else if (kind == "wall") {
        // The city's edge: a plain concrete wall.
        mesh.SetVariant(1 | 1 << 6);
        PlacedBox(mesh, toWorld, centre, size, color, Surface::Facade);
        mesh.SetVariant(0);
    } else if (kind == "ground")
        PlacedBox(mesh, toWorld, centre, size, color, Surface::Ground);
    else
        PlacedBox(mesh, toWorld, centre, size, color);
}

}  // namespace velmora::app
