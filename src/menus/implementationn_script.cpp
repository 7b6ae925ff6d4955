// Signing the stored earnings account in when the main menu starts.
#include "menus/implementationn_script.h"

#include "earnings/api_manager.h"
#include "platform/core/log.h"

namespace velmora {

void ImplementationnScript::Start() {
    const Apis::ApiManager& ledger = Apis::ApiManager::Instance();
    if (!ledger.isInternetAvailable()) {
        // The stored offline play time is left as it is: handing it back to the counter that adds
        // its argument would double it on every start without a network.
        Debug::Log("No network: the earnings account is refreshed at the next start with one");
        return;
    }
    // An unbound device has no account to refresh; asking for id 0 would only put a server
    // failure on the signed-out panel.
    const int id = ledger.GetUserGameId();
    if (id <= 0) return;
    reciveDataScrpit->LoginMethod(id);
}

}  // namespace velmora
