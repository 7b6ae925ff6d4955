// The services' overlays: adverts the player closes or watches, banners, the games screen, toasts.
#include "app/ui/service_overlays.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/ui/ui_fixture.h"
#include "platform/sdk/ads_local_network.h"
#include "platform/sdk/games_services_local.h"
#include "platform/sdk/local_notifications.h"
#include "services/gpgs_ids.h"

namespace velmora {
namespace {

class ServiceOverlaysTest : public test::UiFixture {
  protected:
    ServiceOverlaysTest() {
        ads = LocalAdNetwork::Install(engine);
        games = LocalGamesServices::Install(engine);
        notices = LocalNotificationCenter::Install(engine);
        ads->Initialize("app");
        // A button of the game under every overlay, to see whether taps reach it.
        scenes::AddButton(engine, canvas, "Menu", "MENU", {0.5f, 0.5f}, {0, 0}, {1280, 720},
                          [this] { ++menuPresses; });
    }
    ~ServiceOverlaysTest() override {
        ui.reset();
        engine.RemoveSystem(ads.get());
        engine.RemoveSystem(games.get());
        engine.RemoveSystem(notices.get());
    }

    // A loaded advert on the screen.
    template <class Ad>
    void Show(const std::shared_ptr<Ad>& ad) {
        ads->CompleteLoadsNow();
        Frames(2);
        ASSERT_TRUE(ad->IsLoaded());
        ad->Show();
        Frames(1);
        ASSERT_TRUE(ads->CurrentOverlay());
    }

    std::shared_ptr<LocalAdNetwork> ads;
    std::shared_ptr<LocalGamesServices> games;
    std::shared_ptr<LocalNotificationCenter> notices;
    int menuPresses = 0;
};

// ctest labels: frontend
TEST_F(ServiceOverlaysTest, ARewardedVideoCountsDownAndThenPays) {
    StartUi();
    auto video = ads->SharedRewardedVideo();
    std::vector<std::string> events;
    video->rewarded.AddListener([&](AdReward) { events.push_back("rewarded"); });
    video->closed.AddListener([&] { events.push_back("closed"); });
    video->Load(AdRequest{}, "reward-unit");
    Show(video);
    EXPECT_TRUE(Drawn("REWARDED VIDEO"));
    EXPECT_TRUE(Drawn("Reward in 5 s"));
    Tap(Vec2{640, 200});  // the video covers the game
    EXPECT_EQ(menuPresses, 0);

    Frames(static_cast<int>(app::ServiceOverlays::kVideoSeconds * 60) - 10);
    EXPECT_TRUE(ads->CurrentOverlay());
    EXPECT_TRUE(Drawn("Reward in 1 s"));
    Frames(12);
    EXPECT_FALSE(ads->CurrentOverlay());
    EXPECT_EQ(events, (std::vector<std::string>{"rewarded", "closed"}));
    Tap(Vec2{640, 200});
    EXPECT_EQ(menuPresses, 1);
}

// ctest labels: frontend
TEST_F(ServiceOverlaysTest, ClosingAVideoEarlyPaysNothing) {
    StartUi();
    auto video = ads->SharedRewardedVideo();
    int rewards = 0, closes = 0;
    video->rewarded.AddListener([&](AdReward) { ++rewards; });
    video->closed.AddListener([&] { ++closes; });
    video->Load(AdRequest{}, "reward-unit");
    Show(video);
    Tap("AdClose");
    Frames(2);
    EXPECT_FALSE(ads->CurrentOverlay());
    EXPECT_EQ(rewards, 0);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(menuPresses, 0);
}

// ctest labels: frontend
TEST_F(ServiceOverlaysTest, AnInterstitialStaysUntilClosedAndItsLinkLeavesTheGame) {
    StartUi();
    auto ad = ads->CreateInterstitial("inter-unit");
    int left = 0, closed = 0;
    ad->leftApplication.AddListener([&] { ++left; });
    ad->closed.AddListener([&] { ++closed; });
    ad->Load(AdRequest{});
    Show(ad);
    EXPECT_TRUE(Drawn("ADVERTISEMENT"));
    EXPECT_TRUE(Drawn("Sponsored - inter-unit"));
    Frames(600);  // it does not go by itself
    EXPECT_TRUE(ads->CurrentOverlay());
    Tap("AdLearnMore");
    Frames(1);
    EXPECT_EQ(left, 1);
    EXPECT_TRUE(ads->CurrentOverlay());
    // The back key closes it, as on the phone.
    EXPECT_TRUE(ui->Back());
    Frames(1);
    EXPECT_FALSE(ads->CurrentOverlay());
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(menuPresses, 0);
}

// ctest labels: frontend
TEST_F(ServiceOverlaysTest, ABannerIsAStripThatTakesItsOwnTaps) {
    StartUi();
    auto banner = ads->CreateBanner("banner-unit", AdSize::Banner(), AdPosition::Bottom);
    int opened = 0;
    banner->opened.AddListener([&] { ++opened; });
    banner->Load(AdRequest{});
    ads->CompleteLoadsNow();
    Frames(2);
    const app::HitRegion* strip = ui->router().Find("Banner");
    ASSERT_TRUE(strip);
    EXPECT_EQ(strip->rect.size, (Vec2{320, 50} * app::ServiceOverlays::kPixelsPerDp));
    EXPECT_FLOAT_EQ(strip->rect.max().y, 720);
    EXPECT_TRUE(Drawn("Sponsored - banner-unit"));
    Tap("Banner");
    Frames(1);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(menuPresses, 0);
    banner->Hide();
    Frames(1);
    EXPECT_FALSE(ui->router().Find("Banner"));
}

// ctest labels: frontend
TEST_F(ServiceOverlaysTest, TheLeaderboardListsItsRowsUntilClosed) {
    games->Initialize(games->DefaultConfiguration());
    games->Activate();
    games->SignIn(nullptr);
    StartUi();
    for (int i = 0; i < 60 && !games->IsSignedIn(); ++i) Frame();
    ASSERT_TRUE(games->IsSignedIn());
    bool reported = false;
    games->ReportScore("board", 12000, [&](bool ok) { reported = ok; });
    Frames(2);
    ASSERT_TRUE(reported);
    games->ShowLeaderboard("board");
    Frame();
    EXPECT_TRUE(Drawn("LEADERBOARD"));
    EXPECT_TRUE(Drawn("1.  Player"));
    EXPECT_TRUE(Drawn("12000"));
    Tap(Vec2{100, 100});
    EXPECT_EQ(menuPresses, 0);
    Tap("GamesClose");
    EXPECT_FALSE(games->CurrentScreen());
    Frame();
    EXPECT_FALSE(Drawn("LEADERBOARD"));
}

// The games screen names the game's leaderboards by their titles, not by their ids.
// ctest labels: frontend
TEST_F(ServiceOverlaysTest, TheGamesScreenShowsALeaderboardsTitle) {
    struct Case {
        std::string id;
        const char* shown;
    };
    const Case cases[] = {{GPGSIds::leaderboard_highcash(), "Top earners"},
                          {GPGSIds::leaderboard_newhs(), "High scores"},
                          {"some.other.board", "some.other.board"}};
    games->Initialize(games->DefaultConfiguration());
    games->Activate();
    games->SignIn(nullptr);
    StartUi();
    for (int i = 0; i < 60 && !games->IsSignedIn(); ++i) Frame();
    for (const Case& c : cases) {
        games->ShowLeaderboard(c.id);
        Frame();
        EXPECT_TRUE(Drawn(c.shown)) << c.id;
        if (std::string(c.shown) != c.id) {
            EXPECT_FALSE(Drawn(c.id));
        }
        games->CloseScreen();
        Frame();
    }
}

// Mark-up colours too dark for the panels are brightened; their hue stays.
TEST(LegibleOnDarkTest, DarkTagColoursAreBrightenedKeepingTheirHue) {
    auto luminance = [](Color c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; };
    const Color green = app::LegibleOnDark(Color{0, 128 / 255.0f, 0, 1});
    EXPECT_GE(luminance(green), 0.55f - 1e-4f);
    EXPECT_EQ(green.r, 0);
    EXPECT_EQ(green.b, 0);
    for (const Color kept : {Color{1, 1, 1, 1}, Color{1, 0, 0, 1}, Color{1, 1, 0, 0.5f}}) {
        const Color c = app::LegibleOnDark(kept);
        EXPECT_TRUE(c == kept) << c.r << " " << c.g << " "
                               << c.b;  // bright already, or as bright as its hue goes
    }
}

// ctest labels: frontend
TEST_F(ServiceOverlaysTest, NotificationsSlideInAsToastsAndFade) {
    StartUi();
    NotificationParams n;
    n.title = "Velmora";
    n.message = "Your cash-out is on its way";
    notices->Schedule(n);
    notices->DeliverAllNow();
    Frames(2);
    ASSERT_EQ(ui->services().toasts().size(), 1u);
    EXPECT_TRUE(Drawn("Your cash-out is on its way"));
    const PixelRect entering = ui->FindText("Velmora")->rect;
    Frames(30);
    const PixelRect settled = ui->FindText("Velmora")->rect;
    EXPECT_LT(settled.min.x, entering.min.x);  // slid in from the right edge
    Tap(settled.center());                     // a toast takes no taps
    EXPECT_EQ(menuPresses, 1);
    Frames(static_cast<int>(app::ServiceOverlays::kToastSeconds * 60));
    EXPECT_TRUE(ui->services().toasts().empty());
    EXPECT_FALSE(Drawn("Your cash-out is on its way"));
}

}  // namespace
}  // namespace velmora
