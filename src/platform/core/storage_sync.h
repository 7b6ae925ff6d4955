// Telling the platform that the settings store has committed: on the desktop the commit is on
// disk already; the browser copies the store's files to its persistent storage at once.
#pragma once

namespace velmora {

// Called after every commit of the settings store (a write, a batch, a delete). Main thread.
void StorageCommitted();

}  // namespace velmora
