// Runs game code at the engine's boundaries: a failure is logged and the frame goes on.
#pragma once

#include <string>
#include <typeinfo>

#include "log.h"
#include "object.h"

namespace velmora {

// The readable name of a type ("Level_Manager", "velmora::Text").
std::string TypeName(const std::type_info& type);

void LogCallbackFailure(const std::string& where, const char* what, bool missingReference);

// Calls f(); a MissingReferenceError or any other exception is logged with `where` and swallowed.
template <class F>
void RunGuarded(const std::string& where, F&& f) noexcept {
    try {
        f();
    } catch (const MissingReferenceError& e) {
        LogCallbackFailure(where, e.what(), true);
    } catch (const std::exception& e) {
        LogCallbackFailure(where, e.what(), false);
    } catch (...) {
        LogCallbackFailure(where, "unknown exception", false);
    }
}

}  // namespace velmora
