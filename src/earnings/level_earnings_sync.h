// The earnings sync of a mission's panels: the sign-in at mission start, the save offered on the
// fail, pause, result and finish panels, and the save-then-quit of the exit confirmation, with the
// status lines those panels show. The level's bindings (Level_Manager) hand it their lines and
// buttons; it knows no panel beyond them.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/component.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"

namespace velmora {
class HttpRequest;
}  // namespace velmora

namespace velmora::Apis {

class LevelEarningsSync : public Component {
  public:
    static constexpr const char* kConnectToInternet = "<color=red>Please connet to internet</color>";
    static constexpr const char* kFetching = "<color=green>Fetching data please wait...</color>";
    static constexpr const char* kUpdating = "Updating your earning.Please Wait...";
    static constexpr const char* kSaved = "Earning saved succesfully";
    static constexpr const char* kUploadFailed = "<color=red>Something wrong.Try again</color>";
    static constexpr const char* kTimeOut = "TimeOut, Retry!";
    static constexpr const char* kNoAnswer = "<color=red>Server no responed.Please Try Again</color>";
    // What the exit panel says when the sign-in a save asked for is done, or its answer unreadable.
    static constexpr const char* kSignedInSaveAgain = "Signed in. Press yes again to save and leave.";
    // A save without an account: nothing is sent, and the save buttons become the way to register.
    static constexpr const char* kNoAccount =
        "No earnings account on this device yet. Press REGISTER to make one in the main menu.";
    static constexpr const char* kRegisterLabel = "REGISTER";
    static constexpr const char* kUnreadable =
        "<color=red>The server's answer could not be read. Try again</color>";

    // The panels' earnings lines, in the order each message is written; unset ones are passed over.
    std::vector<Ref<Text>> infoLines;
    // The panels' save buttons, unusable while an upload is under way.
    std::vector<Ref<Button>> submitButtons;
    // A save started from the exit confirmation that did not end the game: what that panel shows.
    std::function<void(const std::string&)> onExitNotEnded;
    // REGISTER pressed on a panel: the main menu, whose earnings panel registers an account.
    std::function<void()> onRegister;

    // Saves the earnings: signs in first when no sign-in reply was taken in this process run; with
    // `exit`, the game quits once the upload has succeeded.
    void UpdateCashAndTime(bool exit);
    void UpdateTimeAndCash(int userId, int _time_played, float _total_cash, bool exit);
    void CallLogin();
    void ShowmessageOnInfoText(const std::string& message);
    void EarningButtonsOn(bool onOff);

  private:
    Routine WaitForUpdateRequest(std::shared_ptr<HttpRequest> request, bool exitgame);
    Routine WaitForLogin(std::shared_ptr<HttpRequest> request);
    // True when the reply was taken as a sign-in.
    bool FormatLoginCredentials(std::string_view reply);
    // The exit confirmation's save ended without quitting: the hook tells its panel.
    void ExitNotEnded(const std::string& message);
    // A save without an account turned the save buttons into REGISTER.
    void OfferRegistration();
    bool exitPending_ = false;
    bool registrationOffered_ = false;
};

}  // namespace velmora::Apis
