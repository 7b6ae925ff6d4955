// Threads in the browser: none, so that the page needs no cross-origin isolation.
#include "platform/core/threads.h"

namespace velmora {

bool ThreadsAvailable() {
    return false;
}

}  // namespace velmora
