// Application services: quitting, identity, opening links and network reachability.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace velmora {

enum class NetworkReachability { NotReachable, ReachableViaCarrierDataNetwork, ReachableViaLocalAreaNetwork };

class Application {
  public:
    // "Velmora".
    std::string productName = "Velmora";
    // The package identifier, from which the store's rate link is made.
    std::string identifier = "com.velmora.missionshooter";
    NetworkReachability internetReachability = NetworkReachability::ReachableViaLocalAreaNetwork;
    // The device's local date as "YYYY-MM-DD" when set (tests, --today); empty: the clock's.
    std::string localDate;

    // Calls every application-quit callback (once) and ends the frame loop.
    void Quit();
    bool QuitRequested() const { return quitRequested_; }

    // Opens a link in the player's browser; headless it is only recorded and logged.
    void OpenURL(const std::string& url);
    const std::vector<std::string>& OpenedUrls() const { return openedUrls_; }
    // The front end installs the real opener; by default links are only recorded.
    std::function<void(const std::string&)> urlOpener;

    // Set by the engine: calls OnApplicationQuit on every live component.
    std::function<void()> onQuit;

  private:
    bool quitRequested_ = false;
    std::vector<std::string> openedUrls_;
};

}  // namespace velmora
