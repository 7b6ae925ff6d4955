// Logging bad data and missing references.
#include "data_fault.h"

#include "log.h"

namespace velmora {

void LogDataFault(std::string_view what, SourceLine where) {
    // The file from the repository's top on ("src/level/level_manager.cpp").
    std::string file = where.file;
    for (const char* top : {"/src/", "/tests/"})
        if (const size_t at = file.rfind(top); at != std::string::npos) {
            file = file.substr(at + 1);
            break;
        }
    Debug::LogWarning(file + ":" + std::to_string(where.line) + ": " + std::string(what));
}

GameObject* ChildObject(const GameObject& parent, std::string_view name, SourceLine where) {
    if (Transform* child = parent.transform.Find(name)) return &child->gameObject();
    LogDataFault(parent.name + " has no child " + std::string(name), where);
    return nullptr;
}

}  // namespace velmora
