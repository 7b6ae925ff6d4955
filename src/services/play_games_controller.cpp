// The games-services sign-in screen.
#include "services/play_games_controller.h"

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/sdk/games_services.h"

namespace velmora {

void PlayGamesController::Start() {
    GamesServices* platform = GetEngine().Get<GamesServices>();
    if (!platform) {
        Debug::LogWarning("PlayGamesController: no games-services platform is installed");
        return;
    }
    platform->Initialize(platform->DefaultConfiguration());
    platform->Activate();
    // The answer may come after the player has left this screen; then there is nothing to update.
    Ref<PlayGamesController> self(this);
    platform->SignIn([self](bool success) {
        if (success) {
            Debug::Log("Logged in to Google Play Games Services");
            if (self) self->GetEngine().LoadScene(kLeaderboardScene);
            return;
        }
        Debug::LogError("Unable to sign in to Google Play Games Services");
        if (!self) return;
        if (!self->mainText) {
            Debug::LogWarning("PlayGamesController: mainText is not set");
            return;
        }
        self->mainText->text = "Could not login to Google Play Games Services";
        self->mainText->color = Color::Red();
    });
}

}  // namespace velmora
