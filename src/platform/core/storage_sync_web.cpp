// In the browser the data folder is a copy in memory of the page's persistent storage: each
// commit asks the page to write the copy through (web/boot.js, which runs one write at a time
// and another at once if commits came in while one ran).
#include <emscripten.h>

#include "platform/core/storage_sync.h"

namespace velmora {

void StorageCommitted() {
    EM_ASM({
        if (Module.velmoraSync) Module.velmoraSync();
    });
}

}  // namespace velmora
