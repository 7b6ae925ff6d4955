// The registry of process-wide resets.
#include "process_statics.h"

#include <mutex>
#include <utility>

namespace velmora {
namespace {

struct Entry {
    std::string owner;
    ProcessStatics::Reset reset;
};

// Built on first use: registrations run while other files' statics are being initialised.
std::vector<Entry>& Entries() {
    static std::vector<Entry> entries;
    return entries;
}
std::mutex& EntriesMutex() {
    static std::mutex mutex;
    return mutex;
}

}  // namespace

bool ProcessStatics::Register(const char* owner, Reset reset) {
    std::lock_guard lock(EntriesMutex());
    Entries().push_back({owner, reset});
    return true;
}

void ProcessStatics::ResetAll() {
    std::vector<Entry> entries;
    {
        std::lock_guard lock(EntriesMutex());
        entries = Entries();
    }
    for (const Entry& e : entries) e.reset();
}

std::vector<std::string> ProcessStatics::Owners() {
    std::lock_guard lock(EntriesMutex());
    std::vector<std::string> owners;
    for (const Entry& e : Entries()) owners.push_back(e.owner);
    return owners;
}

}  // namespace velmora
