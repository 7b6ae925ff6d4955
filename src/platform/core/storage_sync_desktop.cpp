// On the desktop a commit is durable when SQLite returns: nothing more to do.
#include "platform/core/storage_sync.h"

namespace velmora {

void StorageCommitted() {}

}  // namespace velmora
