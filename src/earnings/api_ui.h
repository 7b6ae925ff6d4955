// The widgets of the earnings panel and the few operations that give it its two looks.
#pragma once

#include "platform/core/component.h"
#include "platform/ui/button.h"
#include "platform/ui/input_field.h"
#include "platform/ui/text.h"

namespace velmora::Apis {

// Placed in the main-menu scene; the request components and the main menu write its texts.
class APIui : public Component {
  public:
    Ref<InputField> AlreadyEmailInput;  // e-mail of an existing account ("already registered" panel)
    Ref<InputField> EmailInput;         // e-mail to register; the account's address, locked, once signed in
    Ref<Text> timePalyedText;           // total play time as a clock
    Ref<Text> cashPalyedText;           // cash of the total play time
    Ref<Text> infoText;                 // status line of the earnings panel
    Ref<Text> emailVerifyinfoText;      // status line of the "already registered" panel
    Ref<Button> CashOutButton;
    Ref<Button> RegisterButton;
    Ref<Button> logOutButton;
    // The mailed code typed back: on the earnings panel after a registration, on the "already
    // registered" panel after a look-up. Absent widgets are left alone.
    Ref<InputField> CodeInput;
    Ref<Button> ConfirmButton;
    Ref<InputField> AlreadyCodeInput;
    Ref<Button> AlreadyConfirmButton;
    // The account's ledger page.
    Ref<Button> HistoryButton;
    GameObject* HistoryPage = nullptr;
    Ref<Text> historyText;

    // Signed-in look: cash-out and sign-out shown, register hidden, the stored address shown
    // locked in the e-mail field, both status lines cleared.
    void setInteractionFalse();
    // Signed-out look: the e-mail field unlocked and empty, the panel's figures back at zero.
    void logOutResset();
    // The ledger's total play time as hh:mm:ss (whole days are not shown).
    void SetTimePlayed();
    // The ledger's cash with three decimals; also lets the player press cash-out again.
    void SetCash();
    // Cash-out stays visible but cannot be pressed.
    void cashOutInteractionFalse();
    // The code field and CONFIRM of the earnings panel, or of the "already registered" panel.
    void ShowCodeEntry(bool shown);
    void ShowAlreadyCodeEntry(bool shown);
    void ShowHistory(const std::string& text);
    void HideHistory();
};

}  // namespace velmora::Apis
