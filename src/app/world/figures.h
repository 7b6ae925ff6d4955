// The world's people: zombies, criminals and the player seen in third person, each a skeleton
// of rigid parts (head, neck, chest, belly, hips, arms, hands, legs, feet) posed by the clips of
// assets/animations.json (idle, walk, run, shoot or strike, a flinch when hit, a fall that ends
// on the ground), dressed from a seed (zombies pale or rotting in torn clothes, criminals in a
// hoodie, a leather jacket, a tracksuit or a suit, gun in hand), flashing when hit. Each part is
// an instance of one shared mesh, so a figure costs its parts' placements, not its vertices.
#pragma once

#include <cstdint>
#include <vector>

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
    float sinceHit = -1;       // seconds since the latest hit (the flinch), <0 none
    uint32_t seed = 0;         // the spawn's own look: clothes, skin, build, pace
};

// Appends the figure's parts.
void BuildFigure(std::vector<PartInstance>& parts, const Figure& figure);

// The figure's right hand: +Z along the forearm (where a held gun points), +Y the back of the
// hand. Criminals and the player hold their guns there.
Mat4 FigureHand(const Figure& figure);

// Where a criminal's gun fires from, in world metres.
Vec3 FigureMuzzle(const Figure& figure);

// The lowest and highest points (world metres) of the figure's parts: for a fall, where it lies.
void FigureExtent(const Figure& figure, float* lowest, float* highest);

}  // namespace velmora::app
