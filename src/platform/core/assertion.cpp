// The failure path of VELMORA_ASSERT.
#include "assertion.h"

#include <cstdlib>
#include <string>

#include "platform/core/log.h"

namespace velmora {

void AssertionFailed(const char* condition, const char* why, const char* file, int line) {
    // The message has to be logged first: abort ends the process without unwinding the stack or
    // running destructors.
    Debug::LogError(std::string("Assertion failed at ") + file + ":" + std::to_string(line) + ": " +
                    condition + " (" + why + ")");
    std::abort();
}

}  // namespace velmora
