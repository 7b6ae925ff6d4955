// Missing-reference errors and readable type names.
#include "object.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

#include "guard.h"

namespace velmora {

// Makes type names readable and words the errors for empty references and failed callbacks; what
// ThrowMissingReference throws, RunGuardedAt catches and passes to LogCallbackFailure.
std::string TypeName(const std::type_info& type) {
    int status = 0;
    // The demangler allocates its result with malloc, hence std::free. If it fails, the raw name
    // is returned.
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    return status == 0 && demangled ? std::string(demangled.get()) : std::string(type.name());
}

void ThrowMissingReference(const std::type_info& type) {
    throw MissingReferenceError("the reference to a " + TypeName(type) +
                                " is empty (not set in the scene, or destroyed)");
}

void LogCallbackFailure(const std::string& where, const char* what, bool missingReference) {
    Debug::LogError((missingReference ? "MissingReferenceException in " : "Exception in ") + where + ": " +
                    what);
}

}  // namespace velmora
