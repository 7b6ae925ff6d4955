// The gameplay scene: the city with its two environment roots, twenty spawn markers and enemy
// groups, the player rig with the view rig, the heads-up display and every mission panel, all
// wired to the Level_Manager. One scene serves all twenty missions.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "camera/camera_control.h"
#include "earnings/cloud_save.h"
#include "level/complete_condition.h"
#include "level/health_kit_grant.h"
#include "level/hud_readout.h"
#include "level/kill_feedback.h"
#include "level/level_manager.h"
#include "level/objective_script.h"
#include "menus/asyn_loading_screen.h"
#include "platform/animation/animator.h"
#include "platform/audio/audio_source.h"
#include "platform/core/config.h"
#include "platform/core/config_keys.h"
#include "platform/core/save_keys.h"
#include "platform/navigation/navigation_system.h"
#include "platform/navigation/navmesh.h"
#include "platform/navigation/navmesh_geometry.h"
#include "platform/physics/collider.h"
#include "platform/physics/layers.h"
#include "platform/ui/canvas.h"
#include "scenes/gameplay_scene.h"
#include "scenes/key_legend.h"
#include "scenes/scene_builder.h"
#include "scenes/scene_props.h"
#include "scenes/scenes.h"
#include "services/leaderboard_manager.h"
#include "shooter/npc_registry.h"
#include "shooter/player_rig.h"
#include "shooter/waypoint_group.h"
#include "shooter/weapon_table.h"

namespace velmora::scenes {
namespace {

using namespace palette;

Vec3 Vec(const nlohmann::json& a) {
    return {a.at(0).get<float>(), a.at(1).get<float>(), a.at(2).get<float>()};
}

// A piece of the city. None of them ever moves once placed, the cars and crates included: static,
// they are passed over by the check of moving colliders before every cast. The ground, walls and
// buildings are the environment; cars and crates are obstacles.
GameObject* Solid(Engine& e, GameObject* parent, const std::string& name, Vec3 center, Vec3 size,
                  const char* kind, Color color, int layer) {
    GameObject* o = e.CreateObject(name, parent);
    o->layer = layer;
    o->transform.SetPosition(center);
    auto* box = o->AddComponent<BoxCollider>();
    box->SetSize(size);
    box->SetStatic(true);
    auto* prop = o->AddComponent<Prop>();
    prop->kind = kind;
    prop->color = color;
    return o;
}

// An end-of-mission panel: a title, the earnings line, a save button and the way on.
struct EndPanel {
    GameObject* panel;
    Text* earnings;
    Button* save;
};

EndPanel MakeEndPanel(Engine& e, GameObject* canvas, const char* name, const char* title, Color titleColor) {
    GameObject* p = Panel(e, canvas, name, false, {1280, 720}, Color{0, 0, 0, 0.65f});
    AddImage(UiObject(e, p, "Frame", {0.5f, 0.5f}, {0, 0}, {640, 460}), kDialog);
    AddText(UiObject(e, p, "Title", {0.5f, 0.5f}, {0, -180}, {600, 60}), title, 44, titleColor);
    // SAVE EARNINGS keeps clear of the foot's two buttons when a touch screen grows both to a
    // fingertip's height.
    Text* earnings = AddText(UiObject(e, p, "Earning", {0.5f, 0.5f}, {0, 50}, {600, 40}), "", 24, kGold);
    Button* save =
        AddButton(e, p, "SaveEarning", "SAVE EARNINGS", {0.5f, 0.5f}, {0, 105}, {300, 52}, nullptr);
    return {p, earnings, save};
}

}  // namespace

Color ParseHexColor(const std::string& text) {
    if (text.size() != 7 || text[0] != '#') return Color::White();
    const long v = std::strtol(text.c_str() + 1, nullptr, 16);
    return Color{((v >> 16) & 0xFF) / 255.0f, ((v >> 8) & 0xFF) / 255.0f, (v & 0xFF) / 255.0f, 1};
}

// Everything that stops the player and the shots stops the NPCs too: the ground, walls and
// buildings, and the cars and crates of both environment roots (a mission that shows only one of
// them keeps its enemies off the other's spots as well, which costs them nothing but a detour).
NavMeshGeometry CityGeometry(const nlohmann::json& city) {
    NavMeshGeometry geometry;
    geometry.AddBox(Vec(city.at("ground").at("center")), Vec(city.at("ground").at("size")));
    for (const auto& list : {"walls", "buildings", "environment1", "environment2"})
        for (const auto& b : city.at(list)) geometry.AddBox(Vec(b.at("center")), Vec(b.at("size")));
    for (const auto& b : city.value("street", nlohmann::json::array()))
        geometry.AddBox(Vec(b.at("center")), Vec(b.at("size")));
    return geometry;
}

std::filesystem::path CacheDir(Engine& engine) {
    const std::filesystem::path store = engine.settings().File();
    return store.empty() ? std::filesystem::temp_directory_path() / "velmora" : store.parent_path();
}

std::any PrepareGameplayScene(LoadProgress& progress, const std::filesystem::path& cacheDir) {
    GameplayData data;
    data.city = LoadAsset("city.json");
    data.missions = LoadAsset("missions.json");
    data.weapons = LoadAsset("weapons.json");
    progress.Report(0.3f);
    NavMeshBuildSettings settings;
    data.navMesh = NavMesh::LoadOrBuild(CityGeometry(data.city), settings, cacheDir / "city.navcache");
    progress.Report(1.0f);
    return data;
}

namespace {

// The city: static geometry that the navigation mesh was built from, and the two environment roots
// (off until the mission's row of the level table switches them on).
std::array<GameObject*, 2> BuildCity(Engine& e, const nlohmann::json& cityData) {
    GameObject* city = e.CreateObject("City");
    Solid(e, city, "Ground", Vec(cityData.at("ground").at("center")), Vec(cityData.at("ground").at("size")),
          "ground", Color{0.22f, 0.23f, 0.25f, 1}, Layers::Environment);
    int n = 0;
    for (const auto& w : cityData.at("walls"))
        Solid(e, city, "Wall" + std::to_string(++n), Vec(w.at("center")), Vec(w.at("size")), "wall",
              Color{0.3f, 0.3f, 0.32f, 1}, Layers::Environment);
    n = 0;
    for (const auto& b : cityData.at("buildings"))
        Solid(e, city, "Building" + std::to_string(++n), Vec(b.at("center")), Vec(b.at("size")), "building",
              ParseHexColor(b.value("color", "")), Layers::Environment);

    // The street furniture of every mission: lamp posts, bins, benches, traffic lights, wrecks.
    n = 0;
    for (const auto& p : cityData.value("street", nlohmann::json::array())) {
        const std::string kind = p.value("kind", "crate");
        Solid(e, city, kind + std::to_string(++n), Vec(p.at("center")), Vec(p.at("size")), kind.c_str(),
              Color{0.3f, 0.3f, 0.32f, 1}, Layers::Obstacles);
    }

    std::array<GameObject*, 2> environments{};
    for (size_t i = 0; i < 2; ++i) {
        const std::string key = "environment" + std::to_string(i + 1);
        environments[i] = e.CreateObject("envirnment" + std::to_string(i + 1));
        int k = 0;
        for (const auto& p : cityData.at(key)) {
            const std::string kind = p.value("kind", "crate");
            const Color color = kind == "car" ? Color{0.55f, 0.12f, 0.1f, 1} : Color{0.25f, 0.4f, 0.55f, 1};
            Solid(e, environments[i], kind + std::to_string(++k), Vec(p.at("center")), Vec(p.at("size")),
                  kind.c_str(), color, Layers::Obstacles);
        }
        environments[i]->SetActive(false);
    }
    return environments;
}

// The player rig, off until the mission places the player, with the view rig on its camera.
PlayerRig BuildPlayer(Engine& e, const nlohmann::json& weaponData) {
    const WeaponTable weapons = ParseWeaponTable(weaponData);
    PlayerRig rig = BuildPlayerRig(e, weapons, {0, 1, 0});
    rig.rig->SetActive(false);
    rig.weapons->autoFireSetting = true;
    auto* view = rig.mainCamera->AddComponent<CameraControl>();
    view->playerObj = rig.player;
    // Over the right shoulder and at head height, so that the crosshair stays clear of the body.
    view->offset = {-0.75f, 0.55f};
    return rig;
}

// One spawn marker and one enemy group (inactive, with its waypoints) per mission of the data.
struct MissionContent {
    std::array<GameObject*, 20> markers{};
    std::array<GameObject*, 20> groups{};
};

MissionContent BuildMissionContent(Engine& e, const nlohmann::json& missions, GameObject* markers,
                                   GameObject* groups, NpcRegistry& registry, GameObject* player) {
    MissionContent content;
    const Config* config = e.Get<Config>();
    const int benchHunters =
        config ? static_cast<int>(std::clamp(config->GetNumber(config::kBenchHunters, 0), 0.0, 5000.0)) : 0;
    for (const auto& m : missions.at("missions")) {
        const int mission = m.at("mission").get<int>();
        if (mission < 1 || mission > 20) continue;
        const size_t i = static_cast<size_t>(mission - 1);
        GameObject* marker = e.CreateObject("RL" + std::to_string(mission), markers);
        marker->transform.SetPosition(Vec(m.at("spawn").at("position")));
        marker->transform.SetEulerAngles({0, m.at("spawn").value("yaw", 0.0f), 0});
        content.markers[i] = marker;

        const auto& enemies = m.at("enemies");
        GameObject* group = e.CreateObject("L" + std::to_string(mission), groups);
        group->transform.SetPosition(Vec(enemies.at("centre")));
        if (enemies.contains("waypoints")) {
            GameObject* route = e.CreateObject("Waypoints", group);
            int w = 0;
            for (const auto& p : enemies.at("waypoints"))
                e.CreateObject("Waypoint" + std::to_string(++w), route)->transform.SetPosition(Vec(p));
            route->AddComponent<WaypointGroup>();
        }
        // As many enemies as the mission's kill target: the level table is the one place it stands.
        // A benchmark (the setting bench_hunters) makes the mission about to be played a crowd of
        // hunters of that many instead.
        if (benchHunters > 0 && mission == e.settings().GetInt(save::kLevels))
            PlaceHunterCrowd(e, *group, enemies, benchHunters, player);
        else
            PlaceEnemyGroup(e, *group, enemies, kLevelTable[i].totalEnemy, registry, player);
        group->SetActive(false);
        content.groups[i] = group;
    }
    return content;
}

// The heads-up display's widgets the level switches.
struct HudHandle {
    GameObject* hud = nullptr;
    Text* timer = nullptr;
    GameObject* enemyCount = nullptr;
    GameObject *crossHair = nullptr, *hitMark = nullptr, *grenadeAmmo = nullptr, *miniMap = nullptr;
    GameObject *skull = nullptr, *headShotSkull = nullptr;
    GameObject *pauseButton = nullptr, *healthKit = nullptr;
    std::vector<GameObject*> shownFromTheStart;  // switched on by the briefing's OK
};

// The top of the screen: the countdown and, sized and placed in millimetres of the real screen like
// the touch controls below them, the kill counter beside the pause button and the health kit.
void BuildHudCounters(Engine& e, HudHandle& h) {
    h.timer = AddText(UiObject(e, h.hud, "Timer", {0.5f, 0.0f}, {0, 36}, {200, 50}), "", 38, Color::White());
    h.enemyCount = MillimetreObject(e, h.hud, "EnemyCount", {1.0f, 0.0f}, {-42, 6}, {20, 6});
    AddText(UiObject(e, h.enemyCount, Level_Manager::kEnemyCountTextName, {0.5f, 0.5f}, {0, 0}, {180, 50}),
            "0/0", 34, kGold);
    AddImage(UiObject(e, h.enemyCount, "SkullIcon", {0.0f, 0.5f}, {-20, 0}, {34, 34}), Color::White(),
             "skull_small");
}

void BuildHudButtons(Engine& e, const Ref<Level_Manager>& lm, HudReadout& readout, HudHandle& h) {
    h.pauseButton =
        MillimetreButton(e, h.hud, "PauseButton", "II", {1.0f, 0.0f}, {-8, 8}, 11, [lm] { lm->Pause(); });
    h.pauseButton->SetActive(false);
    h.healthKit = MillimetreButton(
        e, h.hud, "HealthKit", "+", {1.0f, 0.0f}, {-22, 8}, 11, [lm] { lm->useHealthKit(); },
        Color{0.15f, 0.5f, 0.2f, 0.9f});
    h.shownFromTheStart.push_back(h.healthKit);
    h.healthKit->SetActive(false);
    readout.kitCount =
        AddText(UiObject(e, h.healthKit, "KitCount", {1.0f, 0.0f}, {-10, 12}, {26, 26}), "", 18, kGold);
}

// Health (under the mini-map), ammo (under the kill counter), the attacker's marker and the
// reload cue (round the crosshair); shown from the briefing's OK on.
void BuildHudReadouts(Engine& e, HudReadout& readout, HudHandle& h) {
    GameObject* health = UiObject(e, h.hud, "Health", {0.0f, 0.0f}, {120, 226}, {200, 26});
    AddImage(health, Color{0, 0, 0, 0.55f});
    Image* healthBar =
        AddImage(UiObject(e, health, "HealthBar", {0.5f, 0.5f}, {0, 0}, {194, 20}), Color::White());
    healthBar->filled = true;
    readout.healthBar = healthBar;
    readout.healthText =
        AddText(UiObject(e, health, "HealthValue", {0.5f, 0.5f}, {0, 0}, {194, 26}), "100", 20);
    GameObject* ammo = UiObject(e, h.hud, "Ammo", {1.0f, 0.0f}, {-150, 160}, {240, 44});
    readout.ammoText = AddText(ammo, "", 30, Color::White(), TextAlignment::MiddleRight);
    GameObject* marker = UiObject(e, h.hud, "DamageMarker", {0.5f, 0.5f}, {0, -120}, {70, 26});
    AddImage(marker, Color{0.95f, 0.12f, 0.08f, 1}, "damage_marker");
    marker->SetActive(false);
    readout.damageMarker = marker;
    GameObject* cue = UiObject(e, h.hud, "ReloadCue", {0.5f, 0.5f}, {0, 70}, {300, 40});
    readout.reloadText = AddText(cue, "RELOAD", 26, kGold);
    cue->SetActive(false);
    readout.reloadCue = cue;
    for (GameObject* shown : {health, ammo}) {
        shown->SetActive(false);
        h.shownFromTheStart.push_back(shown);
    }
}

HudHandle BuildHud(Engine& e, GameObject* canvas, const Ref<Level_Manager>& lm, const PlayerRig& rig) {
    HudHandle h;
    h.hud = UiObject(e, canvas, "Hud", {0.5f, 0.5f}, {0, 0}, {1280, 720});
    auto* readout = h.hud->AddComponent<HudReadout>();
    readout->player = rig.controller;
    readout->weapons = rig.weapons;
    // The screen-wide glows first, under every other widget.
    auto glow = [&](const char* name, const char* sprite, Color color) {
        GameObject* o = UiObject(e, h.hud, name, {0.5f, 0.5f}, {0, 0}, {1280, 720});
        Image* image = AddImage(o, color, sprite);
        o->SetActive(false);
        return image;
    };
    readout->damageFlash = glow("DamageFlash", "damage_flash", Color{0.85f, 0.05f, 0.03f, 0});
    readout->healFlash = glow("HealFlash", "heal_flash", Color{0.2f, 0.9f, 0.35f, 0});
    BuildHudCounters(e, h);
    auto hudPiece = [&](const char* name, Vec2 anchor, Vec2 offset, Vec2 size, const char* sprite,
                        Color color) {
        GameObject* o = UiObject(e, h.hud, name, anchor, offset, size);
        AddImage(o, color, sprite);
        o->SetActive(false);
        return o;
    };
    h.crossHair = hudPiece("CrossHair", {0.5f, 0.5f}, {0, 0}, {36, 36}, "crosshair", Color::White());
    h.hitMark = hudPiece("HitMark", {0.5f, 0.5f}, {0, 0}, {44, 44}, "hitmark", Color{1, 0.3f, 0.2f, 0});
    h.grenadeAmmo = hudPiece("GrenadeAmmo", {0.0f, 0.0f}, {255, 45}, {90, 44}, "grenade", kDim);
    h.miniMap = hudPiece("MiniMap", {0.0f, 0.0f}, {110, 110}, {180, 180}, "minimap", Color{0, 0, 0, 0.5f});
    h.skull = hudPiece("Skull", {0.5f, 0.3f}, {0, 0}, {90, 90}, "skull", Color::White());
    h.headShotSkull = hudPiece("HeadShotSkull", {0.5f, 0.3f}, {0, 0}, {110, 110}, "skull_headshot", kGold);
    BuildHudButtons(e, lm, *readout, h);
    BuildHudReadouts(e, *readout, h);
    return h;
}

// The kill popups and the skull's animation: each kill the registry reports shows one popup
// (restarting its count) and starts the animation again, whose event brings up the skull.
void BuildKillFeedback(Engine& e, GameObject* hud, NpcRegistry& registry) {
    GameObject* killPopup = UiObject(e, hud, "KillPopup", {0.5f, 0.4f}, {0, 0}, {160, 60});
    auto* points = killPopup->AddComponent<PointsCount>();
    points->points =
        AddText(UiObject(e, killPopup, "Points", {0.5f, 0.5f}, {0, 0}, {160, 60}), "+1", 40, kGold);
    killPopup->SetActive(false);
    GameObject* headPopup = UiObject(e, hud, "HeadShotPopup", {0.5f, 0.35f}, {0, 0}, {200, 60});
    auto* headPoints = headPopup->AddComponent<HeadShootPointsCountAnimation>();
    headPoints->points =
        AddText(UiObject(e, headPopup, "Points", {0.5f, 0.5f}, {0, 0}, {200, 60}), "+1", 44, kPrimary);
    headPopup->SetActive(false);
    GameObject* skullAnimation = e.CreateObject("SkullAnimation", hud);
    auto* skullAnimator = skullAnimation->AddComponent<Animator>();
    skullAnimator->controller = DeathAnimation::SkullController();
    skullAnimation->AddComponent<DeathAnimation>();
    Ref<GameObject> killPopupRef = killPopup, headPopupRef = headPopup;
    Ref<Animator> skullRef = skullAnimator;
    registry.onEnemyUnregistered.AddListener(
        [killPopupRef, headPopupRef, skullRef](NpcState&, bool headShot) {
            GameObject* popup = headShot ? headPopupRef.Get() : killPopupRef.Get();
            if (popup) {
                popup->SetActive(false);  // shown again: the count restarts
                popup->SetActive(true);
            }
            if (skullRef) skullRef->SetTrigger(DeathAnimation::kKillTrigger);
        });
}

// The briefing: typed out, then OK starts the mission (and shows the whole heads-up display).
GameObject* BuildBriefing(Engine& e, GameObject* canvas, const Ref<Level_Manager>& lm,
                          const nlohmann::json& missions) {
    GameObject* briefing = Panel(e, canvas, "InstructionPanel", true, {1280, 720}, Color{0, 0, 0, 0.55f});
    AddImage(UiObject(e, briefing, "Frame", {0.5f, 0.5f}, {0, 0}, {800, 380}), kDialog);
    AddText(UiObject(e, briefing, "Heading", {0.5f, 0.5f}, {0, -150}, {700, 50}), "MISSION BRIEFING", 36,
            kGold);
    Text* briefingText = AddText(UiObject(e, briefing, "Objective", {0.5f, 0.5f}, {0, -20}, {720, 180}), "",
                                 26, Color::White(), TextAlignment::UpperLeft);
    GameObject* typing = e.CreateObject("TypingSound", briefing);
    auto* typingSource = typing->AddComponent<AudioSource>();
    typingSource->clip = Clip("typing", 0.4f);
    typingSource->loop = true;
    typingSource->playOnAwake = true;
    auto* objective = briefing->AddComponent<objectiveScript>();
    Ref<objectiveScript> objectiveRef = objective;
    Button* ok = AddButton(
        e, briefing, "BriefingOK", "OK", {0.5f, 0.5f}, {0, 130}, {220, 60},
        [objectiveRef, lm] {
            objectiveRef->okButton();
            lm->instruction_ok();
            lm->hideplayer();  // the whole heads-up display, and a recount
        },
        kPrimary);
    ok->interactable = false;
    objective->textComp = briefingText;
    objective->ok = ok;
    objective->objectivePanel = briefing;
    objective->typingSound = typing;
    const int stored = e.settings().GetInt(save::kLevels);
    for (const auto& m : missions.at("missions"))
        if (m.at("mission").get<int>() == stored && m.contains("briefing"))
            briefingText->text = m.at("briefing").get<std::string>();
    return briefing;
}

// The two buttons at the foot of an end panel: the way on (`onLabel`) and home.
void AddWayOnAndHome(Engine& e, GameObject* panel, const char* onName, const char* onLabel,
                     std::function<void()> wayOn, const Ref<Level_Manager>& lm, Color onColor = kPrimary) {
    AddButton(e, panel, onName, onLabel, {0.5f, 0.5f}, {-120, 185}, {200, 56}, std::move(wayOn), onColor);
    AddButton(e, panel, "Home", "HOME", {0.5f, 0.5f}, {120, 185}, {200, 56}, [lm] { lm->Home(); });
}

struct FailPanel {
    EndPanel end;
    Text* reason;
};

FailPanel BuildFailPanel(Engine& e, GameObject* canvas, const Ref<Level_Manager>& lm) {
    EndPanel fail = MakeEndPanel(e, canvas, "FailPanel", "MISSION FAILED", kPrimary);
    Text* reason = AddText(UiObject(e, fail.panel, "Reason", {0.5f, 0.5f}, {0, -115}, {600, 50}), "", 34);
    AddWayOnAndHome(
        e, fail.panel, "Restart", "RETRY", [lm] { lm->restart(); }, lm);
    return {fail, reason};
}

EndPanel BuildPausePanel(Engine& e, GameObject* canvas, const Ref<Level_Manager>& lm) {
    EndPanel pause = MakeEndPanel(e, canvas, "PausePanel", "PAUSED", kGold);
    AddButton(
        e, pause.panel, "Resume", "RESUME", {0.5f, 0.5f}, {0, -60}, {260, 60}, [lm] { lm->Resume(); },
        kPrimary);
    AddWayOnAndHome(
        e, pause.panel, "Restart", "RESTART", [lm] { lm->restart(); }, lm, Color{0.16f, 0.18f, 0.22f, 0.95f});
    // The desktop's keys, beside the pause panel's frame.
    GameObject* legend = UiObject(e, pause.panel, "KeyLegend", {0.0f, 0.5f}, {160, 0}, {300, 460});
    AddImage(legend, kDialog);
    AddText(UiObject(e, legend, "KeysTitle", {0.5f, 0.0f}, {0, 24}, {280, 30}), "KEYS", 22, kGold);
    for (size_t i = 0; i < kKeyLegend.size(); ++i) {
        const float y = 56 + 22 * static_cast<float>(i);
        AddText(UiObject(e, legend, "Key" + std::to_string(i), {0.0f, 0.0f}, {75, y}, {120, 22}),
                std::string(kKeyLegend[i].keys), 15, kGold, TextAlignment::MiddleLeft);
        AddText(UiObject(e, legend, "Action" + std::to_string(i), {0.0f, 0.0f}, {205, y}, {160, 22}),
                std::string(kKeyLegend[i].action), 15, kDim, TextAlignment::MiddleLeft);
    }
    return pause;
}

// The result panel: the reward lines, top to bottom, add up to the coins paid.
EndPanel BuildResultPanel(Engine& e, GameObject* canvas, const Ref<Level_Manager>& lm,
                          Complete_Condition& condition) {
    EndPanel result = MakeEndPanel(e, canvas, "ResultPanel", "MISSION COMPLETE", kGold);
    condition.Complete_penal = result.panel;
    condition.earnedInfoTexxt = result.earnings;
    auto rewardLine = [&](const char* name, const char* label, float y) {
        AddText(UiObject(e, result.panel, std::string(name) + "Label", {0.5f, 0.5f}, {-140, y}, {300, 36}),
                label, 22, kDim);
        return AddText(UiObject(e, result.panel, name, {0.5f, 0.5f}, {120, y}, {220, 36}), "", 26);
    };
    condition.completionCoinText = rewardLine("MissionReward", "MISSION REWARD", -128);
    // Paid for every win after the player's first, whichever missions they were.
    condition.bonusText = rewardLine("ReplayBonus", "EARLIER WINS BONUS", -98);
    condition.Deathcount = rewardLine("Kills", "KILL BONUS", -68);
    condition.HeadShot = rewardLine("HeadShots", "HEAD SHOT BONUS", -38);
    // The stars above the frame, the best time and its mark beside them, the rule below.
    condition.starsText =
        AddText(UiObject(e, result.panel, "Stars", {0.5f, 0.5f}, {0, -280}, {260, 70}), "", 60, kGold);
    condition.bestTimeText =
        AddText(UiObject(e, result.panel, "BestTime", {0.5f, 0.5f}, {-270, -280}, {240, 40}), "", 26);
    GameObject* newBest = UiObject(e, result.panel, "NewBest", {0.5f, 0.5f}, {270, -280}, {200, 44});
    AddImage(newBest, kPrimary);
    AddText(UiObject(e, newBest, "Text", {0.5f, 0.5f}, {0, 0}, {200, 44}), "NEW BEST", 26);
    newBest->SetActive(false);
    condition.newBestMark = newBest;
    condition.starRuleText =
        AddText(UiObject(e, result.panel, "StarRule", {0.5f, 0.5f}, {0, 285}, {900, 60}), "", 18, kDim);
    AddText(UiObject(e, result.panel, "TotalLabel", {0.5f, 0.5f}, {-120, 0}, {220, 40}), "COINS", 24, kDim);
    condition.grand_totaltext =
        AddText(UiObject(e, result.panel, "Total", {0.5f, 0.5f}, {120, 0}, {220, 40}), "", 32, kGold);
    AddWayOnAndHome(
        e, result.panel, "Next", "NEXT", [lm] { lm->next(); }, lm);
    return result;
}

struct ExitPanelHandle {
    GameObject* panel;
    Text* earnings;
};

// The exit panel, its widgets named as the Level_Manager finds them.
ExitPanelHandle BuildExitPanel(Engine& e, GameObject* canvas, const Ref<Level_Manager>& lm) {
    GameObject* exit = Panel(e, canvas, "ExitPanel", false, {1280, 720}, Color{0, 0, 0, 0.65f});
    AddButton(
        e, exit, Level_Manager::kExitYesName, "YES", {0.5f, 0.5f}, {-110, 80}, {180, 56},
        [lm] { lm->ExitYes(); }, kPrimary);
    AddButton(e, exit, Level_Manager::kExitNoName, "NO", {0.5f, 0.5f}, {110, 80}, {180, 56},
              [lm] { lm->ExitNo(); });
    GameObject* notice = UiObject(e, exit, Level_Manager::kExitNoticeName, {0.5f, 0.5f}, {0, 150}, {640, 40});
    AddText(notice, kSavingEarnings, 22, kDim);
    notice->SetActive(false);
    Text* earnings = AddText(UiObject(e, exit, "Earning", {0.5f, 0.5f}, {0, -40}, {600, 50}), "", 30, kGold);
    AddText(UiObject(e, exit, "Question", {0.5f, 0.5f}, {0, -110}, {600, 50}), "Leave the game?", 34);
    return {exit, earnings};
}

// The finish zone of the missions that have one, inside the mission's enemy group, with its own
// end panel, saved from as the other end panels are.
void BuildFinishZones(Engine& e, GameObject* canvas, Level_Manager& level, const nlohmann::json& missions) {
    Ref<Level_Manager> lm = &level;
    for (const auto& m : missions.at("missions")) {
        if (!m.contains("finishZone") || m.at("mission").get<int>() < 1 || m.at("mission").get<int>() > 20)
            continue;
        GameObject* zone =
            e.CreateObject("FinishZone", level.L[static_cast<size_t>(m.at("mission").get<int>() - 1)].Get());
        zone->transform.SetPosition(Vec(m.at("finishZone").at("center")));
        auto* trigger = zone->AddComponent<BoxCollider>();
        trigger->SetSize(Vec(m.at("finishZone").at("size")));
        trigger->SetTrigger(true);
        zone->AddComponent<Prop>()->kind = "zone";
        auto* finish = zone->AddComponent<LevelComplete>();
        GameObject* particles = e.CreateObject("Particles", zone);
        particles->SetActive(false);
        finish->particals = particles;
        finish->completesound = zone->AddComponent<AudioSource>();
        finish->completesound->clip = Clip("mission_complete", 2.0f);
        EndPanel done = MakeEndPanel(e, canvas, "FinishPanel", "AREA REACHED", kGold);
        AddWayOnAndHome(
            e, done.panel, "Next", "NEXT", [lm] { lm->next(); }, lm);
        finish->complete = done.panel;
        finish->earningsLine = done.earnings;
        level.finishEarnigInfoText = done.earnings;
        level.finishEarnigSubmitButton = done.save;
        done.save->onClick.AddListener([lm] { lm->UpdateCashAndTime(false); });
    }
}

// The mission's widgets handed to the level's bindings.
void WireLevel(Level_Manager& level, const HudHandle& hud, GameObject* briefing, GameObject* touchCanvas,
               GameObject* touchPanel, const FailPanel& fail, const EndPanel& pause, const EndPanel& result,
               const ExitPanelHandle& exit) {
    level.Timertext = hud.timer;
    level._enemyCount = hud.enemyCount;
    level._crossHair = hud.crossHair;
    level._hitMark = hud.hitMark;
    level._grenadeAmmo = hud.grenadeAmmo;
    level._miniMap = hud.miniMap;
    level.skull = hud.skull;
    level.headShotSkullAnimationImage = hud.headShotSkull;
    level._pauseButton = hud.pauseButton;
    for (GameObject* shown : hud.shownFromTheStart) level.instructionfalse.emplace_back(shown);
    level._cf2Canvas = touchCanvas;
    level.Cf2_penal = touchPanel;
    level.instructionPanel = briefing;
    level.Fail_Penal = fail.end.panel;
    level.failReasonText = fail.reason;
    level.failEarnigInfoText = fail.end.earnings;
    level.failEarnigSubmitButton = fail.end.save;
    level.pause_Penal = pause.panel;
    level.pauseEarnigInfoText = pause.earnings;
    level.pauseEarnigSubmitButton = pause.save;
    level.completeEarnigInfoText = result.earnings;
    level.completeEarnigSubmitButton = result.save;
    level.ExitPanel = exit.panel;
    level.exitEarnigInfoText = exit.earnings;
}

}  // namespace

void BuildGameplayScene(Engine& e, std::any& prepared) {
    if (!prepared.has_value()) {
        LoadProgress progress;
        prepared = PrepareGameplayScene(progress, CacheDir(e));
    }
    const auto& data = std::any_cast<const GameplayData&>(prepared);
    if (auto* navigation = e.Get<NavigationSystem>()) navigation->SetNavMesh(data.navMesh);

    const std::array<GameObject*, 2> environments = BuildCity(e, data.city);
    // The NPC registry, the spawn markers and the enemy groups (filled once the level is there).
    auto* registry = e.CreateObject("NPC Manager")->AddComponent<NpcRegistry>();
    GameObject* markers = e.CreateObject("SpawnMarkers");
    GameObject* groups = e.CreateObject("EnemyGroups");
    const PlayerRig rig = BuildPlayer(e, data.weapons);

    // The mission controller.
    GameObject* director = e.CreateObject("LevelManager");
    director->tag = "levelManager";
    auto* level = director->AddComponent<Level_Manager>();
    auto* condition = director->AddComponent<Complete_Condition>();
    // The cloud save: a win goes to the account's copy as soon as it is stored.
    director->AddComponent<Apis::CloudSave>();
    director->AddComponent<LeaderboardManager>();
    director->AddComponent<HealthKitGrant>();
    level->npcCount = registry;
    level->Player = rig.player;
    level->envirnment1 = environments[0];
    level->envirnment2 = environments[1];
    Ref<Level_Manager> lm = level;
    rig.controller->onDeath.AddListener([lm] { lm->PlayerDied(); });
    const MissionContent content =
        BuildMissionContent(e, data.missions, markers, groups, *registry, rig.player);
    for (size_t i = 0; i < 20; ++i) {
        if (content.markers[i]) level->RL[i] = content.markers[i];
        if (content.groups[i]) level->L[i] = content.groups[i];
    }

    // The heads-up display and the mission's panels, bottom to top.
    GameObject* canvas = e.CreateObject("Canvas");
    canvas->layer = Layers::UI;
    canvas->AddComponent<Canvas>();
    const HudHandle hud = BuildHud(e, canvas, lm, rig);
    BuildKillFeedback(e, hud.hud, *registry);
    // The touch controls' canvas and panel; the front end draws the overlay while they are on.
    GameObject* touchCanvas = Panel(e, canvas, "TouchControls", false);
    GameObject* touchPanel = Panel(e, touchCanvas, "Cf2_penal", false);
    GameObject* briefing = BuildBriefing(e, canvas, lm, data.missions);
    const FailPanel fail = BuildFailPanel(e, canvas, lm);
    const EndPanel pause = BuildPausePanel(e, canvas, lm);
    const EndPanel result = BuildResultPanel(e, canvas, lm, *condition);
    for (Button* save : {fail.end.save, pause.save, result.save})
        save->onClick.AddListener([lm] { lm->UpdateCashAndTime(false); });
    const ExitPanelHandle exit = BuildExitPanel(e, canvas, lm);
    WireLevel(*level, hud, briefing, touchCanvas, touchPanel, fail, pause, result, exit);
    BuildFinishZones(e, canvas, *level, data.missions);

    // The loading screen for next, restart and home.
    level->loadingScreen = AddLoadingPanel(e, canvas, "LOADING");
}

}  // namespace velmora::scenes
