// A small gameplay scene for the level's tests: the Level_Manager with every reference it needs,
// the completion check, an NPC registry, a player rig and panels, as the gameplay scene wires them.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "support/game_statics.h"

#include "earnings/api_manager.h"
#include "level/complete_condition.h"
#include "level/kill_feedback.h"
#include "level/level_manager.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/null_audio_backend.h"
#include "platform/core/config.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/http/http_client.h"
#include "platform/ui/button.h"
#include "services/ad_mob.h"
#include "services/leaderboard_manager.h"
#include "shooter/npc_registry.h"
#include "shooter/npc_state.h"
#include "shooter/player_controller.h"

namespace velmora::test {

// An enemy as the registry sees it; the level's tests need no brain behind it.
struct DummyEnemy final : NpcState {
    // The overrides satisfy the abstract interface and do nothing. The co_return makes each
    // routine a coroutine that ends as soon as it runs.
    void CommandNPC() override {}
    void GoToPosition(Vec3, bool) override {}
    Routine SpawnNPC() override { co_return; }
    Routine RotateTowards(Vec3, float, float, bool) override { co_return; }
};

class LevelFixture : public ::testing::Test {
  protected:
    static constexpr float kFrame = 1.0f / 60;

    LevelFixture() {
        Debug::SetConsoleEnabled(false);
        // Game statics outlive a single test in the same process, so they are cleared before this
        // test builds anything and again in the destructor.
        Reset();
        HttpClient::Install(engine);
        audio = AudioSystem::Install(engine, std::make_shared<NullAudioBackend>()).get();
        // The scene captures this fixture, so loading it writes straight into the fixture's
        // fields.
        engine.RegisterScene({"gameplay", nullptr, [this](Engine& e, std::any&) { Build(e); }});
        // The second scene gives the loading screen a destination: its LoadingSceneMainMenu
        // carries the same name.
        engine.RegisterScene(
            {"mainMenu", nullptr, [](Engine& e, std::any&) { e.CreateObject("menu root"); }});
    }
    ~LevelFixture() override {
        // The destructor body runs before the members are destroyed, so the statics are reset
        // while the engine still exists.
        Reset();
        Debug::SetConsoleEnabled(true);
    }
    static void Reset() { test::ResetGameStatics(); }

    // A null parent is allowed; the environments and the L objects are made that way.
    GameObject* Ui(Engine& e, GameObject* parent, const char* name, bool shown) {
        GameObject* o = e.CreateObject(name, parent);
        o->SetActive(shown);
        return o;
    }
    Text* TextOn(Engine& e, GameObject* parent, const char* name) {
        return e.CreateObject(name, parent)->AddComponent<Text>();
    }

    void Build(Engine& e) {
        GameObject* director = e.CreateObject("LevelManager");
        director->tag = "levelManager";
        level = director->AddComponent<Level_Manager>();
        condition = director->AddComponent<Complete_Condition>();
        registry = e.CreateObject("NPC Manager")->AddComponent<NpcRegistry>();
        level->npcCount = registry;
        level->callOnStart = callOnStart;

        GameObject* canvas = e.CreateObject("Canvas");
        GameObject* counter = Ui(e, canvas, "EnemyCount", true);
        counterText = TextOn(e, counter, Level_Manager::kEnemyCountTextName);
        level->_enemyCount = counter;
        level->Timertext = TextOn(e, canvas, "Timer");
        level->instructionPanel = Ui(e, canvas, "Briefing", true);
        level->Fail_Penal = Ui(e, canvas, "Fail", false);
        level->pause_Penal = Ui(e, canvas, "Pause", false);
        level->failEarnigInfoText = TextOn(e, level->Fail_Penal.Get(), "Earning");
        level->pauseEarnigInfoText = TextOn(e, level->pause_Penal.Get(), "Earning");
        level->failEarnigSubmitButton =
            e.CreateObject("Save", level->Fail_Penal.Get())->AddComponent<Button>();
        level->pauseEarnigSubmitButton =
            e.CreateObject("Save", level->pause_Penal.Get())->AddComponent<Button>();
        GameObject* result = Ui(e, canvas, "Result", false);
        level->completeEarnigInfoText = TextOn(e, result, "Earning");
        level->completeEarnigSubmitButton = e.CreateObject("Save", result)->AddComponent<Button>();
        GameObject* exit = Ui(e, canvas, "Exit", false);
        exitYes = e.CreateObject(Level_Manager::kExitYesName, exit)->AddComponent<Button>();
        exitNo = e.CreateObject(Level_Manager::kExitNoName, exit)->AddComponent<Button>();
        GameObject* waitNotice = Ui(e, exit, Level_Manager::kExitNoticeName, false);
        exitNotice = TextOn(e, waitNotice, "Notice");
        level->exitEarnigInfoText = TextOn(e, exit, "Earning");
        level->ExitPanel = exit;
        for (auto* field : {&level->_pauseButton, &level->_crossHair, &level->_hitMark, &level->_grenadeAmmo,
                            &level->_miniMap, &level->_cf2Canvas, &level->Cf2_penal})
            *field = Ui(e, canvas, "Hud", false);
        level->skull = Ui(e, canvas, "Skull", false);
        level->headShotSkullAnimationImage = Ui(e, canvas, "HeadSkull", false);

        condition->Complete_penal = result;
        condition->HeadShot = TextOn(e, result, "HeadShots");
        condition->Deathcount = TextOn(e, result, "Kills");
        condition->grand_totaltext = TextOn(e, result, "Total");
        condition->earnedInfoTexxt = level->completeEarnigInfoText;

        GameObject* rig = e.CreateObject("PlayerRig");
        rig->SetActive(false);
        GameObject* player = e.CreateObject("Player", rig);
        player->tag = "Player";
        player->AddComponent<PlayerController>();
        level->Player = player;
        level->envirnment1 = Ui(e, nullptr, "Environment1", false);
        level->envirnment2 = Ui(e, nullptr, "Environment2", false);
        for (int i = 0; i < 20; ++i) {
            GameObject* marker = e.CreateObject("RL" + std::to_string(i + 1));
            marker->transform.SetPosition({static_cast<float>(i * 10), 0, 5});
            level->RL[static_cast<size_t>(i)] = marker;
            level->L[static_cast<size_t>(i)] = Ui(e, nullptr, ("L" + std::to_string(i + 1)).c_str(), false);
        }
        GameObject* loading = Ui(e, canvas, "Loading", false);
        auto* loader = loading->AddComponent<AsynLoadingScreen>();
        loader->LoadingImage = loading->AddComponent<Image>();
        loader->LoadingPercentageText = TextOn(e, loading, "Percent");
        loader->LoadingSceneMainMenu = "mainMenu";
        level->loadingScreen = loader;
    }

    // Loads the gameplay scene for the stored mission (none when `mission` is 0).
    void Load(int mission) {
        // The setting is written before the scene loads, so the scene starts with the mission
        // already stored. Zero leaves the setting as it is.
        if (mission) engine.settings().SetInt("Levels", mission);
        engine.LoadScene("gameplay");
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Frame(kFrame);
    }
    // Frames until `done` holds, each after a millisecond: a reply from a server takes real time,
    // a headless frame none. At most `limit` frames.
    void FramesUntil(const std::function<bool()>& done, int limit = 5000) {
        // The condition is tested before each frame, so no frame runs if it already holds.
        // Reaching the limit is not reported, so the test must check the condition itself
        // afterwards. 5000 frames take at least 5 s of real time and pass about 83 s of frame
        // time.
        for (int i = 0; i < limit && !done(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            engine.Frame(kFrame);
        }
    }
    // An enemy registered with the registry, as the AI does on creation.
    NpcState* Enemy() {
        auto* npc = engine.CreateObject("Enemy")->AddComponent<DummyEnemy>();
        registry->Register(*npc);
        return npc;
    }
    // The kill goes straight to the registry, with no weapon or damage involved; the enemy's
    // object is not destroyed here.
    void Kill(NpcState* npc, bool headShot = false) { registry->UnregisterNPC(*npc, headShot); }
    PlayerController& Player() { return *level->Player->GetComponent<PlayerController>(); }

    bool callOnStart = false;
    Engine engine;
    AudioSystem* audio = nullptr;
    Level_Manager* level = nullptr;
    Complete_Condition* condition = nullptr;
    NpcRegistry* registry = nullptr;
    Text* counterText = nullptr;
    Button* exitYes = nullptr;
    Button* exitNo = nullptr;
    Text* exitNotice = nullptr;
};

}  // namespace velmora::test
