// Class-wide state that outlives a scene load (counters, single instances, the ledger): each class
// registers how to set its statics back to a fresh process's, next to where they are defined, so
// one call resets them all and no list elsewhere can miss one.
#pragma once

#include <string>
#include <vector>

namespace velmora {

class ProcessStatics {
  public:
    using Reset = void (*)();

    // Registers `reset` under `owner` (the class's name); returns true, so that a file can
    // register at namespace scope: `const bool registered = ProcessStatics::Register(...);`.
    static bool Register(const char* owner, Reset reset);
    // Calls every registered reset, in the order of registration.
    static void ResetAll();
    // The owners registered so far.
    static std::vector<std::string> Owners();
};

}  // namespace velmora
