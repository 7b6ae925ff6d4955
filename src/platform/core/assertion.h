// Assertions for invariants of our own code: a failed one is a bug in the engine or the game,
// never bad scene data or a missing reference (those are logged and play goes on).
#pragma once

namespace velmora {

// Logs where and what, then stops the process so the bug is seen where it happened.
[[noreturn]] void AssertionFailed(const char* condition, const char* why, const char* file, int line);

}  // namespace velmora

// Checked in debug builds; a release build compiles the condition away (it must have no effect).
#ifdef NDEBUG
#define VELMORA_ASSERT(condition, why) static_cast<void>(sizeof(condition))
#else
#define VELMORA_ASSERT(condition, why) \
    ((condition) ? static_cast<void>(0) : ::velmora::AssertionFailed(#condition, why, __FILE__, __LINE__))
#endif
