// Registration of NPC brains and the points they aim from and at.
#include "shooter/npc_state.h"

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "shooter/npc_registry.h"

namespace velmora {

// Ties a brain to the registry for its lifetime and computes the points used in aiming. Start
// finds the manager object by name and registers; destruction takes the NPC off the list through
// the reference kept since then.
void NpcState::Start() {
    GameObject* manager = GetEngine().Find("NPC Manager");
    if (!manager) {
        Debug::LogWarning("NPC '" + gameObject().name +
                          "' found no object named \"NPC Manager\": it is not registered");
        return;
    }
    NPCMgrObj = manager;
    NPCRegistryComponent = manager->GetComponent<NpcRegistry>();
    NPCRegistryComponent->Register(*this);
}

void NpcState::OnDestroy() {
    if (NpcRegistry* registry = NPCRegistryComponent.Get()) registry->Forget(*this);
}

Vec3 NpcState::EyePoint() const {
    return transform().position() + kUp * eyeHeight;
}

Vec3 NpcState::TargetAimPoint() const {
    const GameObject* t = target.Get();
    if (!t) return lastVisibleTargetPosition;
    // Uses the target's own up axis, so the aim point tilts with the target.
    return t->transform.position() + t->transform.up() * targetEyeHeight;
}

}  // namespace velmora
