// The world's low-poly people: zombies, criminals and the player seen in third person, built of
// boxes, posed by their animation state (idle, walk, run, attack, dead), flashing when hit and
// falling over when they die.
#pragma once

#include "app/world/mesh.h"
#include "platform/core/math.h"

namespace velmora::app {

enum class FigureKind { Zombie, Criminal, Player };
enum class FigurePose { Idle, Walk, Run, Attack, Dead };

struct Figure {
    FigureKind kind = FigureKind::Zombie;
    FigurePose pose = FigurePose::Idle;
    Mat4 placement{1};         // the feet, facing +Z, up +Y
    float height = 1.8f;       // metres, feet to the top of the head
    float bodyRadius = 0.35f;  // metres
    float headRadius = 0.15f;  // metres
    float cycle = 0;           // the pose's progress: 0..1 a stride (walk, run, idle breath) or a blow
    float fall = 0;            // 0 standing .. 1 lying on its back (dead)
    float hitFlash = 0;        // 1 at the moment of a hit, fading to 0
};

// The colours of a figure's parts: clothes, skin and what it wears on its head.
struct FigureColors {
    Color skin, top, legs, headwear, gun;
};
FigureColors ColorsOf(FigureKind kind);

// Appends the figure's boxes.
void BuildFigure(MeshBuilder& mesh, const Figure& figure);

// The figure's right hand: +Z along the forearm (where a held gun points), +Y the back of the
// hand. Criminals and the player hold their guns there.
Mat4 FigureHand(const Figure& figure);

// Where a criminal's gun fires from, in world metres.
Vec3 FigureMuzzle(const Figure& figure);

}  // namespace velmora::app
