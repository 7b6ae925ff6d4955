// The upload-and-quit of a scene button.
#include "earnings/send_update_manager.h"

#include "earnings/api_manager.h"
#include "earnings/send_data_api.h"
#include "platform/core/engine.h"

namespace velmora::Apis {

// Sends the total play seconds, with the cash computed from that same total, through the scene's
// SendDataAPI and asks it to quit afterwards; without that component nothing happens.
void sendupdateManager::UpdateCashAndTime() {
    auto* send = GetEngine().FindObjectOfType<SendDataAPI>();
    if (!send) return;
    ApiManager& ledger = ApiManager::Instance();
    const int total = ledger.GetTotalseconds();
    send->UpdateTimeAndCash(ledger.GetUserGameId(), total, ApiManager::CashOfSeconds(total), true);
}

}  // namespace velmora::Apis
