// The kinds of NPC a scene can place (zombies, criminals): their tuning, sounds and animation
// controller from assets/npcs.json, given to an NPC's brain and body, and an NPC built from one.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/animation/animator_controller.h"
#include "platform/audio/audio_clip.h"
#include "platform/core/engine.h"
#include "platform/core/math.h"

namespace velmora {

class AI;

// One checked value for a field of a component, by the field's name (switches are 0 or 1).
struct NpcSetting {
    std::string field;
    double value = 0;
};

struct NpcKind {
    std::string name;
    // Fields of AI, NpcAttack, NpcDamage and NavMeshAgent, in the order the data gives them.
    std::vector<NpcSetting> brain, attack, damage, agent;
    // Clips by AI field: the lists (footSteps, tauntSnds, alertSnds) and the single voice lines
    // (stayFx1, stayFx2, followFx1, followFx2, moveToFx1, moveToFx2, jokeFx, jokeFx2).
    std::vector<std::pair<std::string, std::vector<AudioClipPtr>>> sounds;
    std::string animatorFile;  // as the data names it, relative to the tuning file's folder
    std::shared_ptr<const AnimatorController> animator;  // null when the file was missing or bad
    // The body an NPC of this kind is built with, in metres.
    float bodyHeight = 1.8f;
    float bodyRadius = 0.35f;
    float headRadius = 0.15f;

    // The clips of a sound field; empty when the kind has none.
    const std::vector<AudioClipPtr>& Sounds(std::string_view field) const;
};

struct NpcKinds {
    std::vector<NpcKind> kinds;
    // Every clip the kinds name, made once and shared.
    std::vector<AudioClipPtr> clips;

    const NpcKind* Find(std::string_view name) const;
};

// The tuning file of the game.
std::filesystem::path DefaultNpcKindsFile();

// Reads the kinds. Animator files are read from `folder`. A field the component does not have,
// a value of the wrong kind, a clip the "clips" table does not list or an unreadable animator is
// logged with the kind's name and left out; a number outside its range is brought into it. Text
// that is not such a file gives no kinds and a log line.
NpcKinds ParseNpcKinds(std::string_view text, const std::filesystem::path& folder);
// The same from a file; a missing file gives no kinds and a log line.
NpcKinds LoadNpcKinds(const std::filesystem::path& file = DefaultNpcKindsFile());

// Gives `npc` the kind's values: on its AI, NpcAttack, NpcDamage and NavMeshAgent (each when
// present), the sounds on its AI, and the controller on the animator of its animated model.
// Call it before the NPC's components wake (inside Engine::Instantiate), as a scene does.
void ApplyNpcKind(const NpcKind& kind, GameObject& npc);

// Makes an NPC of `kind` standing at `feet` facing `rotation`:
//
//   <name>        layer Enemy: AI, NavMeshAgent, NpcAttack, NpcDamage, a body capsule
//     Head        a head sphere, the NpcDamage's head collider
//     Model       the animated model with the Animator (the AI's objectWithAnims)
//
// Inside `parent` when given (an enemy group, inactive until its mission starts).
AI* BuildNpc(Engine& engine, const NpcKind& kind, const std::string& name, Vec3 feet,
             Quat rotation = Quat{1, 0, 0, 0}, GameObject* parent = nullptr);

}  // namespace velmora
