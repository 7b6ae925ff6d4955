// The bot player.
#include "app/bot/bot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "app/render/screen_dump.h"
#include "app/ui/touch_overlay.h"
#include "level/complete_condition.h"
#include "level/level_manager.h"
#include "level/mission_stars.h"
#include "platform/core/log.h"
#include "platform/core/save_keys.h"
#include "platform/navigation/navigation_system.h"
#include "platform/navigation/navmesh.h"
#include "platform/physics/physics_world.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"
#include "scenes/scenes.h"
#include "shooter/masks.h"
#include "shooter/npc_state.h"
#include "shooter/player_controller.h"

namespace velmora::app {

namespace {

constexpr int kReactionFrames = 12;  // a fifth of a second between two presses
// The bot looks every other frame, thirty times a second as an eye would: at its headless screen,
// and along its sight ray at the enemy in its sights. A frame in which a finger lands lays the
// picture out first, so that a tap meets what is shown.
constexpr uint64_t kLookEveryFrames = 2;
constexpr float kFireAngle = 4;          // degrees off the aim at which the bot still fires
constexpr float kCloseEnough = 9;        // metres: closer than this it stops walking in
constexpr float kTooClose = 4;           // metres: closer than this it backs off
constexpr float kLookGain = 0.35f;       // share of the aim error corrected per frame
constexpr float kLookSensitivity = 2;    // degrees per unit of the look axes
constexpr int kLookRoundFrames = 6;      // a tenth of a second between two looks round
constexpr int kReplanFrames = 6;         // a tenth of a second between two plans of the route
constexpr float kCornerReached = 0.75f;  // metres from the route's next corner at which it plans on
// The bot's fingers, numbered apart from a player's.
constexpr int64_t kStickFinger = 9001, kLookFinger = 9002, kFireFinger = 9003, kTapFinger = 9004;

float YawOf(Vec3 direction) {
    return glm::degrees(std::atan2(direction.x, direction.z));
}

}  // namespace

std::string MissionResult::Json() const {
    std::ostringstream out;
    out << "{\"mission\":" << mission << ",\"result\":\"" << (won ? "won" : "failed") << "\"";
    if (!won && !reason.empty()) out << ",\"reason\":\"" << reason << "\"";
    char best[32];
    std::snprintf(best, sizeof best, "%.2f", bestTime);
    out << ",\"kills\":" << kills << ",\"coins\":" << coins << ",\"unlock\":" << unlock
        << ",\"stars\":" << stars << ",\"best_time\":" << best
        << ",\"seconds\":" << static_cast<int>(std::lround(seconds)) << ",\"wall_ms\":" << wallMs << "}";
    return out.str();
}

Bot::Bot(Engine& engine, BotOptions options, FrontendUi* screen)
    : engine_(engine), options_(options), screen_(screen), strafeDirection_(options.seed % 2 ? 1 : -1) {
    mission_ = options_.allMissions ? 1 : options_.mission.value_or(0);
    if (!screen_) {
        std::string error;
        ownScreen_ = HeadlessScreen::Open(engine_, &error);
        if (ownScreen_) {
            screen_ = &ownScreen_->ui();
        } else {
            Debug::LogError("Bot: no screen to play on: " + error);
            phase_ = Phase::Done;
        }
    }
}

bool Bot::Visible(const std::string& path) const {
    return engine_.Find(path) != nullptr;
}

void Bot::LookAtScreen() {
    if (!ownScreen_ || pictureCurrent_) return;
    ownScreen_->Layout();
    pictureCurrent_ = true;
}

bool Bot::Press(const std::string& name) {
    if (wait_ > 0 || !screen_) return false;
    LookAtScreen();
    // A finger's tap at the button's centre, through the hit-test of the picture on screen.
    PointerRouter& router = screen_->router();
    const HitRegion* region = router.Find(name);
    if (!region || !region->interactable) return false;
    const Vec2 at = region->rect.center();
    const HitRegion* top = router.TopmostAt(at);
    if (!top || top->key != region->key) return false;
    router.Down(kTapFinger, at);
    router.Up(kTapFinger, at);
    wait_ = kReactionFrames;
    return true;
}

int Bot::NextMission() const {
    // The highest open mission: one after the highest won, as the mission select shows it.
    return std::min(20, engine_.settings().GetInt(save::kUnlockStatus) + 1);
}

void Bot::Lift(int64_t finger) {
    PointerRouter& router = screen_->router();
    if (router.Holds(finger))
        router.Up(finger, finger == kLookFinger ? lookFinger_ : router.PositionOf(finger));
}

void Bot::ReleaseControls() {
    if (!screen_) return;
    for (int64_t finger : {kStickFinger, kLookFinger, kFireFinger}) Lift(finger);
}

void Bot::Steer(Vec2 axes) {
    PointerRouter& router = screen_->router();
    if (!router.Holds(kStickFinger)) {
        LookAtScreen();
        router.Down(kStickFinger, screen_->touch().layout().stickHome);
    }
    const TouchOverlay& touch = screen_->touch();
    const TouchLayout& layout = touch.layout();
    // The thumb's place for those axes: out of the dead zone, up to the travel.
    const float amount = std::min(1.0f, glm::length(axes));
    Vec2 offset{0, 0};
    if (amount > 0)
        offset = glm::normalize(Vec2{axes.x, -axes.y}) * layout.stickRadius *
                 (kStickDeadZone + amount * (kStickTravel - kStickDeadZone));
    router.Move(kStickFinger, touch.StickCentre() + offset);
}

void Bot::Turn(Vec2 axes) {
    const PlayerSettings& settings = screen_->settings();
    const PlayerController* body = body_.Get();
    const float sensitivity = body && body->zoomed ? settings.aimSensitivity : settings.lookSensitivity;
    const float mm = screen_->view().unitsPerMm;
    // A drag of the finger as long as those look units need, on the player's own settings.
    Vec2 drag = axes / (kTouchLookPerMm * sensitivity) * mm;
    drag.y = settings.invertLook ? drag.y : -drag.y;
    PointerRouter& router = screen_->router();
    // The finger rests in the open sky over the crosshair, and is put down there again when the
    // drags have taken it far off, as a thumb lifts and lands again.
    const PixelRect whole = screen_->view().Whole();
    const Vec2 rest = whole.center() - Vec2{0, whole.size.y * 0.2f};
    if (router.Holds(kLookFinger) && glm::distance(lookFinger_, rest) > whole.size.y * 0.3f)
        router.Up(kLookFinger, lookFinger_);
    if (!router.Holds(kLookFinger)) {
        LookAtScreen();
        lookFinger_ = rest;
        router.Down(kLookFinger, rest);
    }
    lookFinger_ += drag;
    router.Move(kLookFinger, lookFinger_);
}

void Bot::HoldFire(bool fire) {
    PointerRouter& router = screen_->router();
    if (!fire) return Lift(kFireFinger);
    if (router.Holds(kFireFinger)) return;
    LookAtScreen();
    if (const TouchButton* button = screen_->touch().layout().Find("Fire"))
        router.Down(kFireFinger, button->centre);
}

void Bot::Think() {
    pictureCurrent_ = false;
    looking_ = frames_++ % kLookEveryFrames == 0;
    if (looking_) LookAtScreen();
    ThinkOnScreen();
    if (ownScreen_) screen_->BeforeFrame();
}

void Bot::ThinkOnScreen() {
    if (wait_ > 0) --wait_;
    // An advert over the screen is closed first, as a player closes it to go on.
    if (screen_->router().Find("AdClose")) {
        Press("AdClose");
        return;
    }
    const std::string scene = engine_.activeScene().name;
    switch (phase_) {
        case Phase::Menu:
            if (scene != scenes::kMainMenuScene) return;
            if (Visible("Canvas/CashPanel")) {
                Press("CloseEarnings");
                return;
            }
            if (mission_ == 0) mission_ = NextMission();
            if (Press("Play")) phase_ = Phase::Shop;
            return;
        case Phase::Shop:
            Shop();
            return;
        case Phase::MissionSelect: {
            const std::string button = "Mission" + std::to_string(mission_);
            if (Visible("Canvas/LevelSelection/" + button + "/Lock")) {
                Debug::LogWarning("Bot: mission " + std::to_string(mission_) + " is locked");
                phase_ = Phase::Done;
                return;
            }
            if (Press(button)) phase_ = Phase::Loading;
            return;
        }
        case Phase::Loading:
            if (scene == scenes::kGameplayScene && engine_.FindObjectOfType<Level_Manager>())
                phase_ = Phase::Briefing;
            return;
        case Phase::Briefing: {
            GameObject* ok = engine_.Find("Canvas/InstructionPanel/BriefingOK");
            const Button* button = ok ? ok->GetComponent<Button>() : nullptr;
            if (button && button->interactable && Press("BriefingOK")) StartMission();
            return;
        }
        case Phase::Fighting: {
            const std::string panel = EndPanelShown();
            if (!panel.empty()) {
                Finish(panel != "FailPanel");
            } else if (!options_.idle) {
                Fight();
            }
            return;
        }
        case Phase::Ending: {
            if (wait_ > 0) return;
            // One mission: done once it is won or out of tries; a failed try goes again.
            const bool more = options_.allMissions ? mission_ <= 20 : nextPanel_ == "Restart";
            if (!more) {
                phase_ = Phase::Done;
                return;
            }
            if (Press(nextPanel_)) phase_ = nextPanel_ == "Home" ? Phase::Menu : Phase::Loading;
            return;
        }
        case Phase::Done:
            return;
    }
}

int Bot::ShownNumber(const std::string& path) const {
    GameObject* object = engine_.Find(path);
    Text* text = object ? object->GetComponent<Text>() : nullptr;
    if (!text) return 0;
    try {
        return std::stoi(text->text);
    } catch (const std::exception&) {
        return 0;
    }
}

void Bot::Shop() {
    // The last weapon on the shelf is the best rifle; the bot buys it once it has the coins and
    // otherwise walks back to the first one, which every player owns. The weapons in between
    // (the shotgun and the sniper) need a player's judgement of range, which the bot lacks.
    if (wait_ > 0) return;
    if (!browsedToEnd_) {
        if (Visible("Canvas/Store/Right")) {
            Press("Right");
            return;
        }
        browsedToEnd_ = true;
        wantedPrice_ = 0;
    }
    if (Visible("Canvas/Store/NotEnoughPanel")) {
        Press("NotEnoughOk");
        return;
    }
    // An owned weapon in between (a shotgun bought by a player's hand) is walked past as well.
    const bool firstOrRifle = !Visible("Canvas/Store/Left") || !Visible("Canvas/Store/Right");
    if (Visible("Canvas/Store/Select") && firstOrRifle) {
        if (Press("Select")) {
            browsedToEnd_ = false;
            phase_ = Phase::MissionSelect;
        }
        return;
    }
    const int price = ShownNumber("Canvas/Store/PriceTag/Price");
    if (!wantedPrice_ && price > 0 && price <= ShownNumber("Canvas/Store/ShopCoinBar/ShopCoins")) {
        Press("Buy");
        return;
    }
    if (!wantedPrice_) wantedPrice_ = price;  // the rifle it could not afford yet
    Press("Left");
}

std::string Bot::EndPanelShown() const {
    const GameObject* canvas = canvas_.Get();
    if (!canvas) return {};
    for (const Transform* child : canvas->transform.children()) {
        const GameObject& panel = child->gameObject();
        if (panel.activeInHierarchy() &&
            (panel.name == "ResultPanel" || panel.name == "FailPanel" || panel.name == "FinishPanel"))
            return panel.name;
    }
    return {};
}

void Bot::StartMission() {
    phase_ = Phase::Fighting;
    canvas_ = engine_.Find("Canvas");
    player_ = engine_.FindWithTag("Player");
    camera_ = engine_.FindWithTag("MainCamera");
    registry_ = engine_.FindObjectOfType<NpcRegistry>();
    body_ = player_ ? player_->GetComponent<PlayerController>() : nullptr;
    startedAt_ = engine_.time.time;
    viewToggled_ = false;
    startedAtWall_ = std::chrono::steady_clock::now();
    coinsAtStart_ = engine_.settings().GetInt(save::kCoin);
    stuckSince_ = -1;
    routeGoal_ = nullptr;
    replanIn_ = 0;
}

void Bot::Finish(bool won) {
    ReleaseControls();
    MissionResult result;
    result.mission = mission_;
    result.won = won;
    result.kills = Level_Manager::deathCount;
    result.coins = engine_.settings().GetInt(save::kCoin) - coinsAtStart_;
    result.unlock = engine_.settings().GetInt(save::kUnlock);
    if (const auto* condition = engine_.FindObjectOfType<Complete_Condition>(); won && condition)
        result.stars = condition->starsEarned;
    result.bestTime = ReadMissionRecord(engine_.settings(), mission_).bestSeconds;
    result.seconds = engine_.time.time - startedAt_;
    result.wallMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                          startedAtWall_)
                        .count();
    if (!won) {
        // What the fail panel says.
        GameObject* line = engine_.Find("Canvas/FailPanel/Reason");
        const Text* said = line ? line->GetComponent<Text>() : nullptr;
        result.reason = said && said->text == Level_Manager::kDiedText ? "died" : "time";
    }
    if (onMissionFinished) onMissionFinished(result);
    // Won: the next mission. Failed: again, while tries are left; then home, to the next one.
    if (won) {
        tries_ = 0;
        ++mission_;
        // Rich enough for the rifle it saw in the shop: home to the shop first.
        nextPanel_ =
            wantedPrice_ > 0 && engine_.settings().GetInt(save::kCoin) >= wantedPrice_ ? "Home" : "Next";
    } else if (++tries_ > options_.retries) {
        tries_ = 0;
        ++mission_;
        nextPanel_ = "Home";
    } else {
        nextPanel_ = "Restart";
    }
    wait_ = kReactionFrames * 3;  // a player reads the panel first
    phase_ = Phase::Ending;
}

bool Bot::InSight(Vec3 eye, const GameObject& npc, Vec3 aimPoint) const {
    PhysicsWorld* world = engine_.Get<PhysicsWorld>();
    const Vec3 toAim = aimPoint - eye;
    const float length = glm::length(toAim);
    if (!world || length < 1e-3f) return false;
    RaycastHit hit;
    if (!world->Raycast(eye, toAim / length, length + 0.5f, Masks::kPlayerShots, hit)) return false;
    const GameObject* seen = hit.gameObject();
    return seen && seen->transform.IsChildOf(npc.transform);
}

void Bot::Fight() {
    Input& in = engine_.input;
    // The camera toggle, pressed for one frame when the fight starts.
    in.SetButton("ToggleCamera", options_.thirdPerson && !viewToggled_);
    viewToggled_ = true;
    // The fingers play what the screen shows: nothing while the controls are away (a panel).
    if (!screen_->TouchControlsShown()) return ReleaseControls();
    GameObject* player = player_.Get();
    GameObject* camera = camera_.Get();
    NpcRegistry* registry = registry_.Get();
    if (!player || !camera || !registry) return;
    const Vec3 eye = camera->transform.position();
    const Vec3 feet = player->transform.position();

    // Where enemies are is known as the mini-map shows it; only one in the bot's own sight is
    // aimed at: the nearest such, else the bot walks towards the nearest of all.
    nearby_.clear();
    for (const auto& ref : registry->Npcs) {
        NpcState* npc = ref.Get();
        if (npc && npc->gameObject().activeInHierarchy())
            nearby_.emplace_back(glm::distance(npc->transform().position(), feet), npc);
    }
    if (nearby_.empty()) {
        ReleaseControls();
        return;
    }
    std::sort(nearby_.begin(), nearby_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    NpcState* nearest = nearby_.front().second;
    const float best = nearby_.front().first;
    // The enemy in its sights is checked whenever the bot looks (every other frame); the others
    // are looked for a few times a second, as a player glances round, or at once when that one
    // is lost.
    auto inSight = [&](const NpcState& npc) {
        return InSight(eye, npc.gameObject(), npc.transform().position() + Vec3{0, 1.2f, 0});
    };
    NpcState* seen = seen_.Get();
    if (seen && !(seen->gameObject().activeInHierarchy() && (!looking_ || inSight(*seen)))) {
        seen = nullptr;
        lookRoundIn_ = 0;
    }
    if (--lookRoundIn_ <= 0) {
        lookRoundIn_ = kLookRoundFrames;
        seen = nullptr;
        for (const auto& [d, npc] : nearby_) {
            if (d >= 60) break;
            if (inSight(*npc)) {
                seen = npc;
                break;
            }
        }
    }
    seen_ = seen;
    const float bestSeen = seen ? glm::distance(seen->transform().position(), feet) : 0;

    // The walkable route towards the enemy in sight, or the nearest one.
    NpcState* goal = seen ? seen : nearest;
    const float cornerDistance = std::hypot(routeCorner_.x - feet.x, routeCorner_.z - feet.z);
    if (goal != routeGoal_.Get() || --replanIn_ <= 0 || cornerDistance < kCornerReached) {
        routeGoal_ = goal;
        replanIn_ = kReplanFrames;
        routeCorner_ = goal->transform().position();
        if (auto* navigation = engine_.Get<NavigationSystem>(); navigation && navigation->navMesh()) {
            NavMeshPath path;
            if (navigation->navMesh()->FindPath(feet, routeCorner_, path) && path.corners.size() > 1)
                routeCorner_ = path.corners[1];
        }
    }
    const Vec3 moveTo = routeCorner_;

    // Aim: turn the view towards the seen enemy's chest, or along the way while none is in sight.
    const Vec3 aimPoint =
        seen ? seen->transform().position() + Vec3{0, 1.2f, 0} : Vec3{moveTo.x, eye.y, moveTo.z};
    const Vec3 toTarget = aimPoint - eye;
    const Vec3 look = camera->transform.forward();
    const float yawError = Mathf::DeltaAngle(YawOf(look), YawOf(toTarget));
    const float horizontal = std::sqrt(toTarget.x * toTarget.x + toTarget.z * toTarget.z);
    const float wantedPitch = glm::degrees(std::atan2(toTarget.y, horizontal));
    const float pitch = glm::degrees(std::asin(std::clamp(look.y, -1.0f, 1.0f)));
    Turn({std::clamp(yawError * kLookGain / kLookSensitivity, -12.0f, 12.0f),
          std::clamp((wantedPitch - pitch) * kLookGain / kLookSensitivity, -12.0f, 12.0f)});

    // Move: along the walkable route while far or out of sight, sideways in bursts while close.
    const Vec3 toStep = moveTo - feet;
    const float stepYawError = Mathf::DeltaAngle(YawOf(look), YawOf(toStep));
    const float range = seen ? bestSeen : best;
    const bool far = !seen || range > kCloseEnough;
    const double now = engine_.time.time;
    if (now > strafeUntil_) {
        strafeDirection_ = -strafeDirection_;
        strafeUntil_ = now + 1.5 + engine_.random.Value();
    }
    // Hurt: a player takes the mission's health kit.
    if (const PlayerController* body = body_.Get(); body && body->hitPoints <= 60) Press("HealthKit");
    Vec2 move{0, 0};  // right and forward
    if (seen && range < kTooClose) {
        // Backs off from an enemy at arm's length, still shooting, sideways a little.
        move = {0.4f * static_cast<float>(strafeDirection_), -1};
    } else if (far) {
        const float r = glm::radians(stepYawError);
        move = {std::sin(r), std::cos(r)};
    } else {
        move = {0.6f * static_cast<float>(strafeDirection_), 0};
    }
    // Unstick: a player who walks into a wall sidesteps.
    if (glm::distance(feet, lastPosition_) < 0.01f && far) {
        if (stuckSince_ < 0) stuckSince_ = now;
        if (now - stuckSince_ > 0.5) move.x = static_cast<float>(strafeDirection_);
    } else {
        stuckSince_ = -1;
    }
    lastPosition_ = feet;
    Steer(move);

    const bool onTarget =
        std::fabs(yawError) < kFireAngle && std::fabs(wantedPitch - pitch) < kFireAngle * 1.5f;
    HoldFire(!options_.holdFire && seen && onTarget);
}

}  // namespace velmora::app
