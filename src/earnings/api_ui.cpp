// The earnings panel's looks and figures.
#include "earnings/api_ui.h"

#include <cstdio>

#include "earnings/api_manager.h"
#include "platform/core/game_object.h"

namespace velmora::Apis {

namespace {

// Switches the earnings panel between its signed-in and logged-out looks and fills in its figures.
// Time and cash come from the ApiManager ledger, so both texts show the same total of play
// seconds. The history and code-entry widgets are optional and tested before use, while the other
// widgets must be assigned before these methods run.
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
    if (HistoryButton) HistoryButton->gameObject().SetActive(true);
    // The code field stays visible until the address has been confirmed on this device.
    ShowCodeEntry(!ApiManager::Instance().IsEmailConfirmed());
    ShowAlreadyCodeEntry(false);
}

void APIui::logOutResset() {
    EmailInput->interactable = true;
    EmailInput->text.clear();
    infoText->text = "Your are loged out ";
    emailVerifyinfoText->text.clear();
    cashPalyedText->text = " 0.001$";
    timePalyedText->text = "00:00:00";
    if (HistoryButton) HistoryButton->gameObject().SetActive(false);
    // Hiding the entry also clears it, so a half-typed code does not survive into the next
    // account.
    ShowCodeEntry(false);
    HideHistory();
}

void APIui::SetTimePlayed() {
    const ApiManager& ledger = ApiManager::Instance();
    timePalyedText->text = TwoDigits(ledger.GetHours()) + ":" + TwoDigits(ledger.GetMints()) + ":" +
                           TwoDigits(ledger.GetSeconds());
}

void APIui::SetCash() {
    cashPalyedText->text = FormatF3(ApiManager::Instance().GetCashConverted());
    // Refreshing the cash also re-enables the button, so cashOutInteractionFalse() must come after
    // this call to have a lasting effect.
    CashOutButton->interactable = true;
}

void APIui::cashOutInteractionFalse() {
    CashOutButton->interactable = false;
}

void APIui::ShowCodeEntry(bool shown) {
    if (CodeInput) {
        CodeInput->gameObject().SetActive(shown);
        if (!shown) CodeInput->text.clear();
    }
    if (ConfirmButton) ConfirmButton->gameObject().SetActive(shown);
}

void APIui::ShowAlreadyCodeEntry(bool shown) {
    if (AlreadyCodeInput) {
        AlreadyCodeInput->gameObject().SetActive(shown);
        if (!shown) AlreadyCodeInput->text.clear();
    }
    if (AlreadyConfirmButton) AlreadyConfirmButton->gameObject().SetActive(shown);
}

void APIui::ShowHistory(const std::string& text) {
    // The text is set before the page is activated, so the page does not open on old content.
    if (historyText) historyText->text = text;
    if (HistoryPage) HistoryPage->SetActive(true);
}

void APIui::HideHistory() {
    if (HistoryPage) HistoryPage->SetActive(false);
}

}  // namespace velmora::Apis
