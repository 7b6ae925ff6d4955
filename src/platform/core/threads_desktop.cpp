// Threads on the desktop: always there.
#include "platform/core/threads.h"

namespace velmora {

bool ThreadsAvailable() {
    return true;
}

}  // namespace velmora
