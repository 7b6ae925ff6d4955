// The lock overlays of the mission select.
#include "level/unlock.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/core/save_keys.h"

namespace velmora {

void unlock::Awake() {
    SettingsStore& store = Settings();
    // The highest completed mission only ever rises, whatever mission was replayed last.
    if (store.GetInt(save::kUnlockStatus) < store.GetInt(save::kUnlock))
        store.SetInt(save::kUnlockStatus, store.GetInt(save::kUnlock));
    const int open = store.GetInt(save::kUnlockStatus);
    const int last = std::min(open, static_cast<int>(Locks.size()) - 1);
    for (int i = 0; i <= last; ++i) Locks[static_cast<size_t>(i)]->SetActive(false);
}

}  // namespace velmora
