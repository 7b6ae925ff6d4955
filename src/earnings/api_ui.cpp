// The earnings panel's looks and figures.
#include "earnings/api_ui.h"

#include <cstdio>

#include "earnings/api_manager.h"

namespace velmora::Apis {

namespace {

std::string TwoDigits(int value) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%02d", value);
    return digits;
}

}  // namespace

void APIui::setInteractionFalse() {
    CashOutButton->gameObject().SetActive(true);
    logOutButton->gameObject().SetActive(true);
    RegisterButton->gameObject().SetActive(false);
    EmailInput->interactable = false;
    EmailInput->text = ApiManager::Instance().GetEmail();
    infoText->text.clear();
    emailVerifyinfoText->text.clear();
}

void APIui::logOutResset() {
    EmailInput->interactable = true;
    EmailInput->text.clear();
    infoText->text = "Your are loged out ";
    emailVerifyinfoText->text.clear();
    cashPalyedText->text = " 0.001$";
    timePalyedText->text = "00:00:00";
}

void APIui::SetTimePlayed() {
    const ApiManager& ledger = ApiManager::Instance();
    timePalyedText->text =
        TwoDigits(ledger.GetHours()) + ":" + TwoDigits(ledger.GetMints()) + ":" + TwoDigits(ledger.GetSeconds());
}

void APIui::SetCash() {
    cashPalyedText->text = FormatF3(ApiManager::Instance().GetCashConverted());
    CashOutButton->interactable = true;
}

void APIui::cashOutInteractionFalse() {
    CashOutButton->interactable = false;
}

}  // namespace velmora::Apis
