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

// Calls f(); a MissingReferenceError or any other exception is logged with the text that
// `where()` gives (made only on failure, since this wraps every callback) and swallowed.
template <class Where, class F>
void RunGuardedAt(Where&& where, F&& f) noexcept {
    try {
        f();
    } catch (const MissingReferenceError& e) {
        LogCallbackFailure(where(), e.what(), true);
    } catch (const std::exception& e) {
        LogCallbackFailure(where(), e.what(), false);
    } catch (...) {
        LogCallbackFailure(where(), "unknown exception", false);
    }
}

template <class F>
void RunGuarded(const char* where, F&& f) noexcept {
    RunGuardedAt([where] { return std::string(where); }, std::forward<F>(f));
}

}  // namespace velmora
