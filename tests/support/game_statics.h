// The game's process-wide state set back to a fresh process's, for fixtures that start the game
// anew: every class with such state registers its reset with ProcessStatics.
#pragma once

#include "platform/core/process_statics.h"

namespace velmora::test {

inline void ResetGameStatics() {
    ProcessStatics::ResetAll();
}

}  // namespace velmora::test
