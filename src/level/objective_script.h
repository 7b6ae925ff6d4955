// The mission briefing: types the mission's objective letter by letter, then enables its OK button.
#pragma once

#include <optional>
#include <string>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"

namespace velmora {

class objectiveScript : public Component {
  public:
    float letterPause = 0.05f;  // seconds of game time after each typed character
    std::string message;
    Ref<Text> textComp;
    int letterCount = 0;
    int i = 0;
    Ref<Button> ok;
    Ref<GameObject> objectivePanel;
    Ref<GameObject> typingSound;
    int a = 0;

    // The briefing of a mission, when the game has one of its own for it; otherwise the text the
    // scene put on the briefing widget is typed.
    static std::optional<std::string> BriefingOf(int mission);

    void Awake() override;
    void Start() override;
    void okButton();

  private:
    Routine TypeText();
};

}  // namespace velmora
