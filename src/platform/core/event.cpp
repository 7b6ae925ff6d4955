// Guarded listener calls for Event<>.
#include "event.h"

#include "guard.h"

namespace velmora {

void InvokeGuarded(const std::function<void()>& listener) {
    RunGuarded("an event listener", listener);
}

}  // namespace velmora
