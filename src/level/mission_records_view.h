// What the menus show of the stars and best times: each mission's stars and best time on its
// button of the mission select (a won mission shows its gold stars), and the star total.
#pragma once

#include <vector>

#include "platform/core/component.h"
#include "platform/ui/text.h"

namespace velmora {

class MissionRecordsView : public Component {
  public:
    // Entry i belongs to mission i + 1; any may be empty.
    std::vector<Ref<Text>> starsTexts;
    std::vector<Ref<Text>> bestTimeTexts;
    Ref<Text> totalText;  // "★ 12 / 60"

    void OnEnable() override;
    // Stars of a win come in while a menu shows (a restored copy): the texts follow each frame.
    void Update() override;

  private:
    void Refresh();
};

}  // namespace velmora
