// The games-services sign-in screen: signs in and moves on to the leaderboard scene, or says why not.
#pragma once

#include "platform/core/component.h"
#include "platform/ui/text.h"

namespace velmora {

// Signs in every time it starts; there is no once-per-run guard here.
class PlayGamesController : public Component {
  public:
    static constexpr const char* kLeaderboardScene = "LeaderboardUI";

    Ref<Text> mainText;  // shows the sign-in failure

    void Start() override;
};

}  // namespace velmora
