// The earnings panel's two looks and its clock and cash figures.
#include "earnings/api_ui.h"

#include <gtest/gtest.h>

#include "support/main_menu_scene.h"
#include "support/scripted_http_server.h"

namespace velmora::Apis {
namespace {

// Puts the panel's display object on a real main-menu scene and calls its methods directly, with
// no reply from a server involved. The constructor starts the engine before opening the scene, so
// every test begins with a panel already built. Each test plants values in the settings, the
// ledger or the widgets, calls the display methods and reads the widgets back. The clock and cash
// figures are worked out from the ledger's seconds, while the two looks change buttons, input
// field and status lines.
class APIuiTest : public test::MainMenuFixture {
  protected:
    APIuiTest() {
        StartEngine(test::UnusedLoopbackAddress());
        Open();
    }
    APIui& ui() { return *scene.ui; }
};

TEST_F(APIuiTest, SignedInLookShowsTheStoredAddressLockedAndClearsBothStatusLines) {
    settings().SetString("Email", "player@example.com");
    scene.emailInput->text = "typed@example.com";
    scene.infoText->text = "old status";
    scene.emailVerifyText->text = "old verify status";
    // Both buttons start hidden, so the checks below prove that the call switches them on.
    scene.cashOutButton->gameObject().SetActive(false);
    scene.logOutButton->gameObject().SetActive(false);

    ui().setInteractionFalse();

    EXPECT_TRUE(scene.cashOutButton->gameObject().activeSelf());
    EXPECT_TRUE(scene.logOutButton->gameObject().activeSelf());
    EXPECT_FALSE(scene.registerButton->gameObject().activeSelf());
    EXPECT_FALSE(scene.emailInput->interactable);
    EXPECT_EQ(scene.emailInput->text, "player@example.com");
    EXPECT_EQ(scene.infoText->text, "");
    EXPECT_EQ(scene.emailVerifyText->text, "");
}

TEST_F(APIuiTest, SignedOutLookEmptiesTheFieldAndPutsTheFiguresBackToTheirStart) {
    // The signed-in look locks the address field first; otherwise the interactable check below
    // would pass without any change.
    ui().setInteractionFalse();
    scene.emailInput->text = "player@example.com";
    scene.emailVerifyText->text = "You are already Loged-In";
    scene.cashText->text = "12.345";
    scene.timeText->text = "01:02:03";

    ui().logOutResset();

    EXPECT_TRUE(scene.emailInput->interactable);
    EXPECT_EQ(scene.emailInput->text, "");
    EXPECT_EQ(scene.infoText->text, "Your are loged out ");
    EXPECT_EQ(scene.emailVerifyText->text, "");
    EXPECT_EQ(scene.cashText->text, " 0.001$");
    EXPECT_EQ(scene.timeText->text, "00:00:00");
}

TEST_F(APIuiTest, ClockShowsHoursMinutesAndSecondsOfTheTotalWithoutDays) {
    struct Case {
        int serverSeconds;
        float runSeconds;
        const char* clock;
    };
    // The total is server seconds plus run seconds with the fraction dropped. 90000 + 61.5 gives
    // 90061 s, which is one day and 01:01:01, and the day is left out.
    const Case cases[] = {
        {0, 59.9f, "00:00:59"}, {0, 60.0f, "00:01:00"},     {86399, 0, "23:59:59"},
        {86400, 0, "00:00:00"}, {90000, 61.5f, "01:01:01"}, {0, 0, "00:00:00"},
    };
    for (const Case& c : cases) {
        ledger().time_played = c.serverSeconds;
        ledger().gameRunningTime = c.runSeconds;
        ui().SetTimePlayed();
        EXPECT_EQ(scene.timeText->text, c.clock) << c.serverSeconds << " + " << c.runSeconds;
    }
}

TEST_F(APIuiTest, CashShowsThreeDecimalsAndMakesCashOutPressableAgain) {
    struct Case {
        int totalSeconds;
        const char* cash;
    };
    // Cash is seconds / 60 * 0.001, rounded to three decimals: 7500 s is 125 minutes, so 0.125.
    // Rounding lets 599999 s already read 10.000, one second before the full amount.
    const Case cases[] = {
        {0, "0.000"}, {59, "0.001"}, {7500, "0.125"}, {599999, "10.000"}, {150000, "2.500"}};
    ui().setInteractionFalse();
    for (const Case& c : cases) {
        ledger().time_played = c.totalSeconds;
        ui().cashOutInteractionFalse();
        EXPECT_FALSE(scene.cashOutButton->interactable);
        EXPECT_TRUE(scene.cashOutButton->gameObject().activeSelf()) << "stays visible while unusable";

        ui().SetCash();
        EXPECT_EQ(scene.cashText->text, c.cash) << c.totalSeconds;
        EXPECT_TRUE(scene.cashOutButton->interactable);
    }
}

}  // namespace
}  // namespace velmora::Apis
