// A simple player for tests, demos and benchmarks: it goes through the menus by tapping their
// buttons, then plays a mission with fingers on the touch controls (the stick, a drag over the
// look area, FIRE, the health kit), as a player would. It reads only what a player sees: the
// screen's widgets and where enemies stand.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/ui/frontend_ui.h"
#include "app/window/headless_screen.h"
#include "app/window/options.h"
#include "platform/core/engine.h"
#include "shooter/npc_registry.h"
#include "shooter/player_controller.h"

namespace velmora::app {

// One finished mission, as the runner prints it.
struct MissionResult {
    int mission = 0;
    bool won = false;
    int kills = 0;
    int coins = 0;  // what the mission paid
    int unlock = 0;
    int stars = 0;        // this win's stars, 0 to 3 (0 when failed)
    double bestTime = 0;  // the mission's best winning time so far, this one included; 0 none
    double seconds = 0;   // game time from the briefing's OK to the end panel
    int64_t wallMs = 0;   // wall-clock milliseconds over the same stretch
    std::string reason;   // of a failed mission: "time" or "died"
    // {"mission":N,"result":"won"|"failed","kills":K,"coins":C,"unlock":U,"stars":St,"best_time":B,"seconds":S,"wall_ms":W},
    // with "reason":"time"|"died" after "result" when it failed
    std::string Json() const;
};

class Bot {
  public:
    // Without `screen` the bot keeps a picture of its own without a window (headless runs and
    // tests); with one (the window's), it plays on what that screen shows.
    Bot(Engine& engine, BotOptions options, FrontendUi* screen = nullptr);

    // One frame of the bot's thinking: called before each engine frame. With a picture of its
    // own the bot lays it out first and feeds its fingers' controls into Input last, as the
    // window does around each frame.
    void Think();
    bool Finished() const { return phase_ == Phase::Done; }
    // From the briefing's OK to the mission's end: the frames of play.
    bool Fighting() const { return phase_ == Phase::Fighting; }
    // Each mission the bot finishes is reported here.
    std::function<void(const MissionResult&)> onMissionFinished;

  private:
    enum class Phase { Menu, Shop, MissionSelect, Loading, Briefing, Fighting, Ending, Done };
    void ThinkOnScreen();
    bool Press(const std::string& name);
    bool Visible(const std::string& path) const;
    void Shop();
    // The whole number a text on the screen shows (0 when it shows none).
    int ShownNumber(const std::string& path) const;
    void StartMission();
    // The end panel on show ("ResultPanel", "FailPanel", "FinishPanel"), or empty.
    std::string EndPanelShown() const;
    void Fight();
    // True when the bot's own view ray from `eye` reaches `npc` unblocked, as a player sees it.
    bool InSight(Vec3 eye, const GameObject& npc, Vec3 aimPoint) const;
    // The fingers on the touch controls: the stick pushed to `axes` (right and forward, -1..1),
    // the view turned by `axes` look units, FIRE held or not.
    void Steer(Vec2 axes);
    void Turn(Vec2 axes);
    void HoldFire(bool fire);
    void Lift(int64_t finger);
    void ReleaseControls();
    // Lays the headless picture out again unless it already shows this frame.
    void LookAtScreen();
    void Finish(bool won);
    int NextMission() const;

    Engine& engine_;
    BotOptions options_;
    std::unique_ptr<HeadlessScreen> ownScreen_;
    FrontendUi* screen_ = nullptr;
    bool pictureCurrent_ = false;  // the headless picture was laid out in this frame
    uint64_t frames_ = 0;
    bool looking_ = true;    // the bot looks in this frame
    Vec2 lookFinger_{0, 0};  // where the look finger is now
    Phase phase_ = Phase::Menu;
    int mission_ = 0;
    int tries_ = 0;
    std::string nextPanel_;  // the end panel's button the bot presses next
    bool browsedToEnd_ = false;
    int wantedPrice_ = 0;  // the price of the best weapon, while the bot cannot afford it
    int wait_ = 0;         // frames to wait before the next press, as a player's reaction
    // What the mission's screen holds, found once when the mission starts.
    Ref<GameObject> canvas_, player_, camera_;
    Ref<NpcRegistry> registry_;
    Ref<PlayerController> body_;
    std::vector<std::pair<float, NpcState*>> nearby_;  // the live enemies by distance, this frame
    Ref<NpcState> seen_;                               // the enemy in the bot's sights
    int lookRoundIn_ = 0;                              // frames until it looks round for enemies again
    // The next corner of the walkable route, planned afresh a few times a second, when the enemy
    // it heads for changes, or on reaching that corner.
    Vec3 routeCorner_{0, 0, 0};
    Ref<NpcState> routeGoal_;
    int replanIn_ = 0;
    double startedAt_ = 0;
    std::chrono::steady_clock::time_point startedAtWall_;
    int coinsAtStart_ = 0;
    int strafeDirection_ = 1;
    double strafeUntil_ = 0;
    Vec3 lastPosition_{0, 0, 0};
    double stuckSince_ = -1;
    bool viewToggled_ = false;
};

}  // namespace velmora::app
