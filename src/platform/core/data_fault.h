// Bad scene data and missing references, as the game meets them: logged with the file and line of
// our code that found them, then the operation returns and the frame goes on (the middle of the
// three error tiers; VELMORA_ASSERT in assertion.h is for the engine's own bookkeeping, and the
// player's messages are the game's own texts).
#pragma once

#include <string>
#include <string_view>

#include "game_object.h"
#include "guard.h"

namespace velmora {

// The place in our sources a look-up or check was made from; as a default argument it is the
// caller's (std::source_location is not in every compiler the builds use).
struct SourceLine {
    const char* file = __builtin_FILE();
    int line = __builtin_LINE();
};

// Logs "file:line: what" as a warning.
void LogDataFault(std::string_view what, SourceLine where = {});

// The descendant of `parent` named `name` (or a '/' path of names); a missing one is logged as a
// data fault at the caller's line and gives null.
GameObject* ChildObject(const GameObject& parent, std::string_view name, SourceLine where = {});

// The `T` on that descendant; null, and logged, when the child or its component is missing.
template <class T>
T* ChildComponent(const GameObject& parent, std::string_view name, SourceLine where = {}) {
    GameObject* child = ChildObject(parent, name, where);
    if (!child) return nullptr;
    T* component = child->GetComponent<T>();
    if (!component)
        LogDataFault(parent.name + "/" + std::string(name) + " has no " + TypeName(typeid(T)), where);
    return component;
}

}  // namespace velmora

// Stops the calling operation when `condition` holds, with `what` logged at this line.
#define VELMORA_FAIL_IF(condition, what)     \
    do {                                     \
        if (condition) {                     \
            ::velmora::LogDataFault((what)); \
            return;                          \
        }                                    \
    } while (false)

// The same for an operation that returns a value: `value` is returned.
#define VELMORA_FAIL_IF_V(condition, what, value) \
    do {                                          \
        if (condition) {                          \
            ::velmora::LogDataFault((what));      \
            return (value);                       \
        }                                         \
    } while (false)
