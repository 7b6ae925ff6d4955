// Whether work may run on a thread of its own. The browser build starts no threads (a page can
// only with cross-origin isolation), so work the desktop hands to a thread runs inline there.
#pragma once

namespace velmora {

// True on the desktop; false in the browser, where the caller does the work itself.
bool ThreadsAvailable();

}  // namespace velmora
