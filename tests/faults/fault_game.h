// The whole game, headless, for the fault tests: the real scenes and services on a data folder of
// its own, a mission played frame by frame with the player's taps, and the account bound to a real
// earnings server as an earlier run would have left it.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "app/render/screen_dump.h"
#include "app/runners/game_host.h"
#include "earnings/api_manager.h"
#include "level/level_manager.h"
#include "platform/core/log.h"
#include "platform/http/http_client.h"
#include "platform/storage/settings_file.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"
#include "scenes/scenes.h"
#include "shooter/npc_damage.h"
#include "shooter/player_controller.h"
#include "support/game_statics.h"
#include "support/player_taps.h"
#include "support/temp_dir.h"

namespace velmora::test {

class FaultGame : public ::testing::Test {
  protected:
    static constexpr float kFrame = 1.0f / 60;

    FaultGame() {
        Debug::SetConsoleEnabled(false);
        ResetGameStatics();
    }
    // The game ends before the servers and relays of the test do, so that none of them waits
    // for a connection the game still holds.
    void TearDown() override {
        taps.Reset();
        host.reset();
    }
    ~FaultGame() override {
        taps.Reset();
        host.reset();
        ResetGameStatics();
        Debug::SetConsoleEnabled(true);
    }

    // The device is bound to `accountId` and signed in, as registering on it left it.
    void BindAccount(int accountId, const std::string& email, const std::string& token = {}) {
        auto store = OpenSettingsFile(data / "settings.db");
        store->SetInt("UserGameId", accountId);
        store->SetString("deviceToken", token);
        store->SetString("Email", email);
        store->SetInt("PanelCalled", 1);
    }

    // A new process run of the game with the earnings server at `earningsUrl` and the deployment
    // settings `config` (key = value).
    void Launch(const std::string& earningsUrl, const std::map<std::string, std::string>& config = {}) {
        taps.Reset();
        host.reset();
        ResetGameStatics();
        const auto configFile = data / "velmora.conf";
        std::ofstream out(configFile);
        for (const auto& [key, value] : config) out << key << " = " << value << "\n";
        out.close();
        app::Options options;
        options.headless = true;
        options.dataDir = data.path().string();
        options.configFile = configFile.string();
        options.earningsUrl = earningsUrl;
        taps.Reset();
        host = std::make_unique<app::GameHost>(options);
    }

    // Opens mission `mission` as the mission select leaves it, and confirms its briefing once the
    // briefing has typed itself out.
    void StartMission(int mission) {
        engine().settings().SetInt("Levels", mission);
        engine().LoadScene(scenes::kGameplayScene);
        Frames(1);
        const std::string why = taps.Press(engine(), "BriefingOK");
        ASSERT_EQ(why, "") << app::DumpScreen(engine());
        Frames(1);
        ASSERT_TRUE(ledger().isGameStartted);
    }

    Engine& engine() { return host->engine(); }
    Apis::ApiManager& ledger() { return Apis::ApiManager::Instance(); }
    Level_Manager& Level() { return *engine().FindObjectOfType<Level_Manager>(); }

    // Frames of play. The player is kept alive: these tests are about the network, and an enemy
    // that reaches the player must not end the mission for them.
    void Frames(int count) {
        for (int i = 0; i < count; ++i) {
            KeepPlayerAlive();
            engine().Frame(kFrame);
        }
    }
    void Play(float seconds) { Frames(static_cast<int>(seconds * 60 + 0.5f)); }

    // Steps frames, giving transfers a little real time, until `done` holds or `limit` of real
    // time has passed; returns whether it held.
    template <class F>
    bool FramesUntil(F done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        for (int frame = 1; !done(); ++frame) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            Frames(1);
            if (frame % 8 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // Until no transfer is under way and the routines waiting for them have run.
    bool Settle() {
        auto* http = engine().Get<HttpClient>();
        int idleFrames = 0;
        return FramesUntil([&] {
            idleFrames = http->ActiveCount() == 0 ? idleFrames + 1 : 0;
            return idleFrames >= 3;
        });
    }

    bool Press(const std::string& name) {
        const bool pressed = taps.Press(engine(), name).empty();
        if (pressed) Frames(1);
        return pressed;
    }
    bool Shown(const std::string& path) { return engine().Find(path) != nullptr; }
    Button* ButtonAt(const std::string& path) {
        GameObject* o = engine().Find(path);
        return o ? o->GetComponent<Button>() : nullptr;
    }
    Text* TextAt(const std::string& path) {
        GameObject* o = engine().Find(path);
        return o ? o->GetComponentInChildren<Text>(true) : nullptr;
    }

    // The status line of the three panels that save the earnings (the level writes all three).
    std::string PanelLine() { return Level().pauseEarnigInfoText->text; }
    bool SaveButtonsUsable() {
        Level_Manager& level = Level();
        return level.failEarnigSubmitButton->interactable && level.pauseEarnigSubmitButton->interactable &&
               level.completeEarnigSubmitButton->interactable;
    }

    // Every enemy of the running mission shot dead by the player.
    void KillTheMissionsEnemies() {
        Level_Manager& level = Level();
        GameObject* group = level.L[static_cast<size_t>(Level_Manager::LevelNumber - 1)].Get();
        ASSERT_NE(group, nullptr);
        for (NpcDamage* enemy : group->GetComponentsInChildren<NpcDamage>())
            enemy->ApplyDamage(10000, DamageSource::Player(level.Player.Get()));
    }

    TempDir data;
    std::unique_ptr<app::GameHost> host;
    test::PlayerTaps taps;  // after the host, so that it ends first

  private:
    void KeepPlayerAlive() {
        auto* level = engine().FindObjectOfType<Level_Manager>();
        if (!level || !level->Player) return;
        if (auto* player = level->Player->GetComponent<PlayerController>()) player->hitPoints = 100;
    }
};

}  // namespace velmora::test
