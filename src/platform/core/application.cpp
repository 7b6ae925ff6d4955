// Application services.
#include "application.h"

#include "log.h"

namespace velmora {

void Application::Quit() {
    if (quitRequested_) return;
    // Set before the callback, so a Quit called from an OnApplicationQuit handler returns at once
    // instead of running the handlers again.
    quitRequested_ = true;
    if (onQuit) onQuit();
}

void Application::OpenURL(const std::string& url) {
    openedUrls_.push_back(url);
    Debug::Log("Opening link: " + url);
    if (urlOpener) urlOpener(url);
}

}  // namespace velmora
