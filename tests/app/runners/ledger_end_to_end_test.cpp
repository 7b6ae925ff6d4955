// The earnings account from the first registration to a paid cash-out, in the running game against
// the real earnings server on 127.0.0.1 and a real SMTP relay: the code read from the mail and
// typed into the earnings panel, a mission played by the bot and uploaded at exit, the HISTORY
// page, a cash-out that waits, the operator's settlement and its notice on the next start.
// ctest labels: e2e slow
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "app/bot/bot.h"
#include "app/render/screen_dump.h"
#include "app/runners/game_host.h"
#include "earnings/api_manager.h"
#include "earnings/earnings_history.h"
#include "level/level_manager.h"
#include "platform/core/log.h"
#include "platform/core/settings_store.h"
#include "platform/http/http_client.h"
#include "platform/sdk/local_notifications.h"
#include "platform/ui/text.h"
#include "scenes/scenes.h"
#include "support/earnings_server_process.h"
#include "support/game_statics.h"
#include "support/player_taps.h"
#include "support/smtp_sink.h"
#include "support/temp_dir.h"

namespace velmora::app {
namespace {

constexpr const char* kAddress = "ledger@example.com";

class LedgerEndToEndTest : public ::testing::Test {
  protected:
    LedgerEndToEndTest() {
        Debug::SetConsoleEnabled(false);
        test::ResetGameStatics();
    }
    ~LedgerEndToEndTest() override {
        taps.Reset();
        host.reset();
        test::ResetGameStatics();
        Debug::SetConsoleEnabled(true);
    }
    void SetUp() override {
        ASSERT_TRUE(sink.Started()) << sink.Failure();
        ASSERT_TRUE(server.Started()) << server.Failure();
    }

    // A new process run of the game on the player's data folder, up to the main menu.
    void Boot() {
        taps.Reset();
        host.reset();
        test::ResetGameStatics();
        Options o;
        o.headless = true;
        o.dataDir = data.path().string();
        o.configFile = (data / "none.conf").string();
        o.earningsUrl = server.Address();
        host = std::make_unique<GameHost>(o);
        host->Boot();
        ASSERT_TRUE(Step([&] { return engine().activeScene().name == scenes::kMainMenuScene; }));
        ASSERT_TRUE(Step([&] { return http() == 0; }, nullptr, 60 * 10));
    }
    Engine& engine() { return host->engine(); }
    int http() { return engine().Get<HttpClient>() ? engine().Get<HttpClient>()->ActiveCount() : 0; }

    // Frames of 1/60 s (the bot thinking first when given) until `done` holds; each frame sleeps a
    // little, since replies and loads take real time and headless frames none.
    bool Step(const std::function<bool()>& done, Bot* bot = nullptr, int maxFrames = 60 * 200) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            if (bot) bot->Think();
            std::this_thread::sleep_for(std::chrono::microseconds(300));
            engine().Frame(1.0f / 60);
        }
        return done();
    }
    void Press(const std::string& name) {
        ASSERT_EQ(taps.Press(engine(), name), "") << name << ":\n" << DumpScreen(engine());
        engine().Frame(1.0f / 60);
    }
    bool Shown(const std::string& path) { return engine().Find(path) != nullptr; }
    std::string TextAt(const std::string& path) {
        GameObject* o = engine().Find(path);
        Text* t = o ? o->GetComponent<Text>() : nullptr;
        return t ? t->text : "<none>";
    }
    std::string MailedCode() {
        std::string code;
        Step([&] { return !(code = test::LatestCodeUnder(sink.MailFolder(), kAddress)).empty(); }, nullptr,
             60 * 5);
        return code;
    }
    // The HISTORY page of the earnings panel, opened from the signed-in menu.
    std::string History() {
        if (!Shown("Canvas/CashPanel")) Press("Earnings");
        Press("History");
        Step([&] { return Shown("Canvas/HistoryPanel"); }, nullptr, 60 * 10);
        const std::string text = TextAt("Canvas/HistoryPanel/Ledger");
        if (Shown("Canvas/HistoryPanel")) Press("CloseHistory");
        return text;
    }

    test::SmtpSink sink;
    test::EarningsServerProcess server{{"--smtp", sink.Url()}};
    test::TempDir data;
    std::unique_ptr<GameHost> host;
    test::PlayerTaps taps;  // after the host, so that it ends first
};

TEST_F(LedgerEndToEndTest, RegisterConfirmPlayUploadReadTheHistoryCashOutAndSeeThePaymentNotice) {
    ASSERT_NO_FATAL_FAILURE(Boot());
    // Register: the earnings panel a signed-out player meets first.
    ASSERT_EQ(taps.Type(engine(), "EmailInput", kAddress), "");
    Press("Register");
    ASSERT_TRUE(Step([&] { return engine().settings().GetInt("UserGameId") > 0; })) << DumpScreen(engine());
    const int account = engine().settings().GetInt("UserGameId");
    EXPECT_FALSE(engine().settings().GetString("deviceToken").empty());

    // The code from the mail, typed into the panel's code field.
    if (!Shown("Canvas/CashPanel")) Press("Earnings");
    const std::string code = MailedCode();
    ASSERT_EQ(code.size(), 6u) << "no mail reached the relay";
    ASSERT_EQ(taps.Type(engine(), "CodeInput", code), "") << DumpScreen(engine());
    Press("Confirm");
    ASSERT_TRUE(Step([&] { return engine().settings().GetInt("emailConfirmed") == 1; }, nullptr, 60 * 10))
        << TextAt("Canvas/CashPanel/Info");
    EXPECT_EQ(TextAt("Canvas/CashPanel/Info"), "<color=green>Your e-mail is confirmed</color>");
    EXPECT_FALSE(Shown("Canvas/CashPanel/CodeInput"));
    Press("CloseEarnings");

    // Play: mission 1 by the bot, then the back key and the exit's upload. The server credits no
    // more than the real time not yet credited, and a headless run is faster than that.
    server.BackdateLastUpload(account, 3600);
    BotOptions options;
    options.mission = 1;
    Bot bot(engine(), options);
    ASSERT_TRUE(Step([&] { return Apis::ApiManager::Instance().gameRunningTime > 5; }, &bot));
    engine().input.SetKey(KeyCode::Escape, true);
    Step([&] { return Shown("Canvas/ExitPanel"); }, nullptr, 3);
    engine().input.SetKey(KeyCode::Escape, false);
    ASSERT_TRUE(Shown("Canvas/ExitPanel"));
    // The confirmation signed this run in, so the first yes saves and leaves.
    Press("ExitYes");
    ASSERT_TRUE(Step([&] { return engine().application.QuitRequested(); }, nullptr, 60 * 10))
        << TextAt("Canvas/ExitPanel/Saving");
    const int played = Apis::ApiManager::Instance().GetTotalseconds();
    EXPECT_GE(played, 5);
    ASSERT_EQ(server.PlaySeconds(account), played);

    // The next run: the history page shows the upload, credited in full.
    ASSERT_NO_FATAL_FAILURE(Boot());
    std::string history = History();
    const std::string clock = Apis::PlayClock(played);
    EXPECT_NE(history.find(clock + " / " + clock + "\n"), std::string::npos) << history;
    EXPECT_NE(history.find("Cash-outs:\n  none yet"), std::string::npos) << history;
    EXPECT_NE(history.find("Time left to $10 at your recent pace: "), std::string::npos) << history;

    // Weeks of earlier play later (the daily cap keeps a test from earning $10 by uploads): the
    // cash-out waits for the operator.
    server.CreditEarlierPlay(account, 600'000);
    Press("Refresh");
    ASSERT_TRUE(Step([&] { return Apis::ApiManager::Instance().time_played >= 600'000; }, nullptr, 60 * 10));
    Press("CashOut");
    ASSERT_TRUE(
        Step([&] { return TextAt("Canvas/CashPanel/Info") == "You submitted your Cash Out request!"; },
             nullptr, 60 * 10))
        << TextAt("Canvas/CashPanel/Info");
    history = History();
    EXPECT_NE(history.find("  pending\n"), std::string::npos) << history;

    // The operator pays it and tells the player.
    std::string output;
    ASSERT_EQ(server.Operator({"settle", "--account", std::to_string(account), "--operator", "maria",
                               "--reference", "bank-2291"},
                              &output),
              0)
        << output;
    ASSERT_EQ(server.Operator({"notice", "--account", std::to_string(account), "--text", "Your $10 is paid"},
                              &output),
              0)
        << output;

    // The next start shows the notice, and the history the payment.
    ASSERT_NO_FATAL_FAILURE(Boot());
    ASSERT_TRUE(Step([&] { return !engine().Get<LocalNotificationCenter>()->Scheduled().empty(); }, nullptr,
                     60 * 10));
    EXPECT_EQ(engine().Get<LocalNotificationCenter>()->Scheduled().back().message, "Your $10 is paid");
    history = History();
    EXPECT_NE(history.find("  paid "), std::string::npos) << history;
    EXPECT_EQ(history.find("pending"), std::string::npos) << history;
}

}  // namespace
}  // namespace velmora::app
