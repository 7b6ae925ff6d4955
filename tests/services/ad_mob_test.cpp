// Tests of the advert wrapper on the local network: start-up, the single instance, banners,
// interstitials, the rewarded video and its 500 coins, and every handler's log line.
#include "services/ad_mob.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "earnings/api_manager.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/sdk/ads_local_network.h"

namespace velmora {
namespace {

// A quarter second is exact in binary, so summed frame times do not drift and one second is four
// whole frames.
constexpr float kFrame = 0.25f;

// Each test drives the wrapper through a private engine whose first scene places it, with a local
// network answering the loads. Control runs from a call on the wrapper to the network, then back
// through the handlers while frames are stepped, so a test steps at least one frame before it
// reads the log. Results are read from three sides: the network's overlay and banners, the
// captured log and the "Coin" setting.
class AdMobTest : public testing::Test {
  protected:
    AdMobTest() {
        Debug::SetConsoleEnabled(false);
        // The instance, BannerReady, adPosition and adSize are static and would otherwise carry
        // over from the test before in the same process. The destructor resets them again while
        // the engine and the network are still alive, since members are destroyed after its body.
        AdMob::ResetForTests();
        engine.RegisterScene({"first", nullptr, [this](Engine& e, std::any&) { PlaceWrapper(e); }});
        // This scene places no wrapper, so one found after loading it must have been carried over
        // from before.
        engine.RegisterScene({"mainMenu", nullptr, [](Engine& e, std::any&) { e.CreateObject("menu"); }});
    }
    ~AdMobTest() override { AdMob::ResetForTests(); }

    // The wrapper with its scene settings, as the first scene places it.
    AdMob* PlaceWrapper(Engine& e) {
        GameObject* holder = e.CreateObject("Ads");
        AdMob* ads = holder->AddComponent<AdMob>();
        ads->appId = "app-velmora";
        ads->bannerID = "unit-banner";
        ads->interstitialID = "unit-interstitial";
        ads->rewardedVideoAdId = "unit-video";
        ads->bannerPosition = position;
        ads->bannerSize = size;
        placed = ads;
        return ads;
    }
    // Loads the first scene and runs until the start-up loads have ended.
    AdMob* Started() {
        engine.LoadScene("first");
        Frames(1);
        Seconds(1);
        return placed;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Frame(kFrame);
    }
    // Adding 0.5 before the cast rounds to the nearest whole frame instead of cutting down: 1 s
    // gives 4.5, so 4 frames, and 60 s gives 240.
    void Seconds(double s) { Frames(static_cast<int>(s / kFrame + 0.5)); }
    int Coins() { return engine.settings().GetInt("Coin"); }
    // Changes what the engine reports from now on; adverts that have already loaded stay loaded.
    void Offline() { engine.application.internetReachability = NetworkReachability::NotReachable; }

    // The engine is declared before the network because Install needs it constructed; members are
    // initialised in this order and destroyed in reverse.
    Engine engine;
    std::shared_ptr<LocalAdNetwork> network = LocalAdNetwork::Install(engine);
    Debug::LogCapture log;
    AdMob::BannerPosition position = AdMob::BannerPosition::Bottom;
    AdMob::BannerSize size = AdMob::BannerSize::Banner;
    // Not owned, and null until the first scene has been loaded.
    AdMob* placed = nullptr;
};

TEST_F(AdMobTest, StartInitialisesTheNetworkAndLoadsAnInterstitialAndAVideoButNoBanner) {
    engine.LoadScene("first");
    Frames(1);
    EXPECT_TRUE(network->Initialized());
    EXPECT_EQ(network->AppId(), "app-velmora");
    // The two are the interstitial and the video. The count is taken after a single frame, while
    // both are still loading; a banner requested at start would make it three.
    EXPECT_EQ(network->LoadsUnderWay(), 2);
    EXPECT_EQ(placed->bannerView, nullptr);
    Seconds(1);
    EXPECT_TRUE(placed->interstitial->IsLoaded());
    EXPECT_TRUE(placed->rewardBasedVideo->IsLoaded());
    // The network has one shared video object, which the wrapper holds on to, whereas each
    // interstitial request makes a new object.
    EXPECT_EQ(placed->rewardBasedVideo, network->SharedRewardedVideo());
    EXPECT_EQ(log.Count("HandleInterstitialLoaded event received."), 1);
    EXPECT_EQ(log.Count("HandleRewardBasedVideoLoaded event received"), 1);
    EXPECT_TRUE(network->VisibleBanners().empty());
    EXPECT_FALSE(AdMob::BannerReady);
}

TEST_F(AdMobTest, TheInstanceIsKeptAcrossSceneLoads) {
    AdMob* ads = Started();
    EXPECT_EQ(AdMob::Instance(), ads);
    engine.LoadScene("mainMenu");
    Frames(1);
    EXPECT_EQ(engine.activeScene().name, "mainMenu");
    EXPECT_EQ(AdMob::Instance(), ads);
    EXPECT_EQ(engine.FindObjectsOfType<AdMob>().size(), 1u);
    // Showing an advert proves more than the pointer does: the kept wrapper still has its unit ids
    // and the interstitial loaded before the scene change.
    ads->ShowInterstitial();
    EXPECT_EQ(network->CurrentOverlay()->unitId, "unit-interstitial");
}

TEST_F(AdMobTest, InstanceFindsALoadedWrapperWhenNoneIsRecorded) {
    AdMob* ads = Started();
    // With the record gone but the wrapper still in the scene, Instance() has to search before it
    // creates. Without the search it would make a second wrapper with no unit ids.
    AdMob::_instance = nullptr;
    EXPECT_EQ(AdMob::Instance(), ads);
    EXPECT_EQ(AdMob::_instance.Get(), ads);
}

TEST_F(AdMobTest, InstanceMadeOnFirstUseLivesOnItsOwnObjectAcrossSceneLoads) {
    // No scene has been loaded yet, so there is nothing to find and the call has to create the
    // object itself.
    AdMob* made = AdMob::Instance();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(AdMob::Instance(), made);
    EXPECT_EQ(made->gameObject().name, "AdMob");
    engine.LoadScene("mainMenu");
    Frames(2);
    EXPECT_EQ(AdMob::Instance(), made);
    EXPECT_TRUE(network->Initialized());
    // Without scene settings it has no unit ids, so the network cannot fill it.
    Seconds(1);
    EXPECT_EQ(log.Count("HandleInterstitialFailedToLoad event received with message: Missing ad unit id"), 1);
}

TEST_F(AdMobTest, ASecondWrapperRemovesItselfAndTheFirstStays) {
    AdMob* first = Started();
    const int loadsBefore = network->LoadsUnderWay();
    AdMob* second = PlaceWrapper(engine);
    // Leaves time for the newcomer's start to run and for its removal to take effect before the
    // wrappers are counted.
    Frames(2);
    EXPECT_EQ(AdMob::Instance(), first);
    const auto all = engine.FindObjectsOfType<AdMob>();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0], first);
    // Compares addresses and nothing more; the second wrapper is gone by now and must not be
    // dereferenced.
    EXPECT_NE(second, first);
    EXPECT_EQ(network->LoadsUnderWay(), loadsBefore);  // the newcomer requested nothing
}

TEST_F(AdMobTest, RequestedBannerAppearsByItselfOnceLoadedAndHideTakesItOff) {
    AdMob* ads = Started();
    ads->RequestBanner();
    EXPECT_FALSE(AdMob::BannerReady);  // still loading
    Seconds(1);
    EXPECT_TRUE(AdMob::BannerReady);
    EXPECT_EQ(log.Count("HandleAdLoaded event received."), 1);
    ASSERT_EQ(network->VisibleBanners().size(), 1u);
    EXPECT_EQ(network->VisibleBanners()[0].unitId, "unit-banner");
    ads->HideBanner();
    EXPECT_TRUE(network->VisibleBanners().empty());
    ads->ShowBanner();
    EXPECT_EQ(network->VisibleBanners().size(), 1u);
    ads->DestroyBanner();
    EXPECT_TRUE(network->VisibleBanners().empty());
    EXPECT_EQ(ads->bannerView, nullptr);
    // The flag tells that some banner has loaded since the reset, not that one exists now: here it
    // is true while bannerView is null.
    EXPECT_TRUE(AdMob::BannerReady);  // never reset
}

TEST_F(AdMobTest, EachBannerRequestReplacesTheOldBanner) {
    AdMob* ads = Started();
    ads->RequestBanner();
    Seconds(1);
    // This extra reference keeps the old banner object alive after the wrapper lets go of it, so
    // that Show() can be called on it below. Had it merely been hidden, that call would bring the
    // visible count to two.
    std::shared_ptr<AdBanner> old = ads->bannerView;
    ads->HideBanner();     // pause
    ads->RequestBanner();  // resume
    EXPECT_NE(ads->bannerView, old);
    Seconds(1);
    EXPECT_EQ(network->VisibleBanners().size(), 1u);
    old->Show();  // the old one was destroyed, not just hidden
    EXPECT_EQ(network->VisibleBanners().size(), 1u);
}

TEST_F(AdMobTest, BannerOperationsBeforeAnyRequestDoNothing) {
    AdMob* ads = Started();
    ads->HideBanner();
    ads->ShowBanner();
    ads->DestroyBanner();
    // The first call drops the interstitial loaded at start, the second finds none; both have to
    // be harmless.
    ads->DestroyInterstitial();
    ads->DestroyInterstitial();
    EXPECT_EQ(ads->bannerView, nullptr);
    EXPECT_EQ(ads->interstitial, nullptr);
}

TEST_F(AdMobTest, BannerSitsWhereItsSceneSettingSays) {
    struct Case {
        AdMob::BannerPosition position;
        AdPosition expected;
    };
    const std::vector<Case> cases = {
        {AdMob::BannerPosition::Bottom, AdPosition::Bottom},
        {AdMob::BannerPosition::Top, AdPosition::Top},
        {AdMob::BannerPosition::TopLeft, AdPosition::TopLeft},
        {AdMob::BannerPosition::TopRight, AdPosition::TopRight},
        {AdMob::BannerPosition::BottomLeft, AdPosition::BottomLeft},
        {AdMob::BannerPosition::BottomRight, AdPosition::BottomRight},
        {AdMob::BannerPosition::Center, AdPosition::Center},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.position));
        EXPECT_EQ(AdMob::ToAdPosition(c.position), c.expected);
    }
    // The wrapper numbers Bottom first, the network Top first.
    EXPECT_EQ(static_cast<int>(AdMob::BannerPosition::Bottom), 0);
    // Because the numbering differs, casting the setting's number would put a Bottom banner, 0,
    // somewhere else. The conversion has to go value by value, as the table checks.
    EXPECT_EQ(static_cast<int>(AdPosition::Bottom), 1);

    position = AdMob::BannerPosition::Bottom;
    AdMob* ads = Started();
    EXPECT_EQ(AdMob::adPosition, AdPosition::Bottom);
    ads->RequestBanner();
    Seconds(1);
    EXPECT_EQ(network->VisibleBanners().at(0).position, AdPosition::Bottom);
    // The start copies the setting into the static adPosition and requests read that copy, so the
    // new banner still lands at the bottom.
    ads->bannerPosition = AdMob::BannerPosition::Top;  // only read on start
    ads->RequestBanner();
    Seconds(1);
    EXPECT_EQ(network->VisibleBanners().at(0).position, AdPosition::Bottom);
}

TEST_F(AdMobTest, BannerHasTheSizeOfItsSceneSetting) {
    struct Case {
        AdMob::BannerSize size;
        int value;
        AdSize expected;
    };
    const std::vector<Case> cases = {
        {AdMob::BannerSize::Banner, 0, {320, 50, false}},
        {AdMob::BannerSize::SmartBanner, 1, {0, 0, true}},
        {AdMob::BannerSize::MediumRectangle, 2, {300, 250, false}},
        {AdMob::BannerSize::IABBanner, 3, {468, 60, false}},
        {AdMob::BannerSize::Leaderboard, 4, {728, 90, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(static_cast<int>(c.size), c.value);
        EXPECT_EQ(AdMob::ToAdSize(c.size), c.expected);
    }
    // Both are set before Started(), because the scene copies them into the wrapper when it loads.
    size = AdMob::BannerSize::MediumRectangle;
    position = AdMob::BannerPosition::Center;
    AdMob* ads = Started();
    ads->RequestBanner();
    Seconds(1);
    EXPECT_EQ(network->VisibleBanners().at(0).size, AdSize::MediumRectangle());
    EXPECT_EQ(network->VisibleBanners().at(0).position, AdPosition::Center);
}

TEST_F(AdMobTest, BeforeStartABannerGoesToTheTop) {
    AdMob* made = AdMob::Instance();
    EXPECT_EQ(AdMob::adPosition, AdPosition::Top);
    EXPECT_EQ(AdMob::adSize, AdSize::Banner());
    made->bannerID = "unit-banner";
    // No frame has run, so the start has not yet copied any setting and the request takes the
    // static values as the reset left them. The start that runs in the frames below does not move
    // a banner already requested.
    made->RequestBanner();
    Seconds(1);
    EXPECT_EQ(network->VisibleBanners().at(0).position, AdPosition::Top);
}

TEST_F(AdMobTest, BannerFailureIsOnlyLoggedWithTheNetworksMessage) {
    AdMob* ads = Started();
    Offline();
    ads->RequestBanner();
    // Far longer than a load needs, so that a retry would show up as a second failure line or as a
    // load under way.
    Seconds(5);
    EXPECT_EQ(log.Count("HandleFailedToReceiveAd event received with message: Network unreachable"), 1);
    EXPECT_FALSE(AdMob::BannerReady);
    EXPECT_EQ(network->LoadsUnderWay(), 0);  // no retry
}

TEST_F(AdMobTest, ShowInterstitialShowsTheLoadedOneAndAsksForTheNextAtOnce) {
    AdMob* ads = Started();
    std::shared_ptr<AdInterstitial> shown = ads->interstitial;
    ads->HideBanner();
    ads->ShowInterstitial();
    ASSERT_TRUE(network->CurrentOverlay());
    EXPECT_EQ(network->CurrentOverlay()->kind, AdKind::Interstitial);
    // The wrapper swaps in a new object as soon as it shows the old one. The single load under way
    // belongs to that replacement, while the first advert is still on screen.
    EXPECT_NE(ads->interstitial, shown);
    EXPECT_EQ(network->LoadsUnderWay(), 1);
    Frames(1);
    EXPECT_EQ(log.Count("HandleInterstitialOpened event received"), 1);
    network->CloseShownAd();
    Frames(1);
    EXPECT_EQ(log.Count("HandleInterstitialClosed event received"), 1);
}

TEST_F(AdMobTest, ShowInterstitialWithoutANetworkNeitherShowsNorRequests) {
    AdMob* ads = Started();
    std::shared_ptr<AdInterstitial> loaded = ads->interstitial;
    Offline();
    ads->ShowInterstitial();
    EXPECT_FALSE(network->CurrentOverlay());
    // The same pointer shows that the reachability check comes before both the show and the
    // request. The loaded advert is kept for when the connection returns.
    EXPECT_EQ(ads->interstitial, loaded);
    EXPECT_EQ(network->LoadsUnderWay(), 0);
    EXPECT_TRUE(loaded->IsLoaded());
}

TEST_F(AdMobTest, InterstitialNotLoadedIsRequestedAndTheShowSkippedSilently) {
    // One failure hits the interstitial because the start requests it before the video. Swapping
    // those two requests would make the video fail here instead.
    network->FailNextLoads(1, "Timeout");
    engine.LoadScene("first");
    Frames(1);
    Seconds(1);  // the interstitial failed; the video loaded
    AdMob* ads = placed;
    EXPECT_EQ(log.Count("HandleInterstitialFailedToLoad event received with message: Timeout"), 1);
    std::shared_ptr<AdInterstitial> failed = ads->interstitial;
    // Drops the failure line from the start, so that the empty log checked below speaks for the
    // skipped show alone.
    log.Clear();
    ads->ShowInterstitial();
    EXPECT_FALSE(network->CurrentOverlay());
    EXPECT_NE(ads->interstitial, failed);
    EXPECT_EQ(network->LoadsUnderWay(), 1);
    Frames(1);
    EXPECT_TRUE(log.Lines().empty());
    Seconds(1);
    ads->ShowInterstitial();
    EXPECT_TRUE(network->CurrentOverlay());
}

TEST_F(AdMobTest, PausePressedTwiceInARowShowsOneAdvert) {
    AdMob* ads = Started();
    ads->RequestBanner();
    Seconds(1);
    engine.time.timeScale = 0;  // pause
    ads->HideBanner();
    ads->ShowInterstitial();
    EXPECT_TRUE(network->CurrentOverlay());
    // Loads go on ending while timeScale is 0; the network does not follow the game's paused
    // clock.
    Seconds(3);
    network->CloseShownAd();
    engine.time.timeScale = 1;  // resume
    ads->RequestBanner();
    Seconds(2);
    engine.time.timeScale = 0;  // pause again
    ads->HideBanner();
    ads->ShowInterstitial();
    EXPECT_FALSE(network->CurrentOverlay());
    // The one failure so far is the replacement requested when the first advert was shown. The
    // second pause therefore finds nothing loaded, shows nothing and asks again, and that request
    // fails during the next two seconds, making two.
    EXPECT_EQ(log.Count("HandleInterstitialFailedToLoad event received with message: no fill"), 1);
    Seconds(2);
    EXPECT_EQ(log.Count("HandleInterstitialFailedToLoad event received with message: no fill"), 2);

    // A minute after the first one, the next pause shows one again once it has loaded.
    Seconds(60);
    ads->ShowInterstitial();  // finds none, asks for one
    Seconds(1);
    ads->ShowInterstitial();
    EXPECT_TRUE(network->CurrentOverlay());
    Frames(1);
    // Two openings over the whole test, one from the first pause and one from this last show; the
    // second pause added none.
    EXPECT_EQ(log.Count("HandleInterstitialOpened event received"), 2);
}

TEST_F(AdMobTest, RewardedVideoWatchedToTheEndPaysExactly500EvenAfterManyRequests) {
    AdMob* ads = Started();
    engine.settings().SetInt("Coin", 120);
    // These come on top of the request made at start, all on the same shared video object. If each
    // request attached the handlers anew, one finished video would pay six times, 120 + 3000 =
    // 3120, instead of 120 + 500 = 620. The requests also must not discard the video already
    // loaded, as the readiness check right after them shows.
    for (int i = 0; i < 5; ++i) ads->RequestRewardBasedVideo();
    EXPECT_TRUE(ads->IsRewardedAdReady());
    ads->ShowRewardedVideo();
    ASSERT_TRUE(network->CurrentOverlay());
    EXPECT_EQ(network->CurrentOverlay()->unitId, "unit-video");
    Frames(1);
    network->FinishShownVideo();
    Frames(1);
    EXPECT_EQ(Coins(), 620);
    EXPECT_EQ(log.Count("HandleRewardBasedVideoOpened event received"), 1);
    EXPECT_EQ(log.Count("HandleRewardBasedVideoStarted event received"), 1);
    // The amount in the log is the network's own report, 1 coins; the 500 added to the balance
    // come from the wrapper.
    EXPECT_EQ(log.Count("HandleRewardBasedVideoRewarded event received for 1 coins"), 1);
    EXPECT_EQ(log.Count("HandleRewardBasedVideoClosed event received"), 1);

    // A second video in the same run pays once more, not twice.
    ads->ShowRewardedVideo();  // none loaded: asks for one
    Seconds(1);
    ads->ShowRewardedVideo();
    Frames(1);
    network->FinishShownVideo();
    Frames(1);
    EXPECT_EQ(Coins(), 1120);
}

TEST_F(AdMobTest, RewardIsFixedWhateverTheNetworkReports) {
    network->settings.rewardType = "gems";
    network->settings.rewardAmount = 2.5;
    // The reported 2.5 gems reach the log line and nothing else; the balance goes from 0 to 500.
    AdMob* ads = Started();
    ads->ShowRewardedVideo();
    network->FinishShownVideo();
    Frames(1);
    EXPECT_EQ(log.Count("HandleRewardBasedVideoRewarded event received for 2.5 gems"), 1);
    EXPECT_EQ(Coins(), 500);
}

TEST_F(AdMobTest, VideoClosedEarlyPaysNothingAndNothingIsRequestedAfterAClose) {
    AdMob* ads = Started();
    ads->ShowRewardedVideo();
    Frames(1);
    // Closing and finishing both raise the closed event, but finishing is what raises the reward.
    // Payment must therefore hang on the rewarded handler, never on the closed one.
    network->CloseShownAd();
    Frames(1);
    EXPECT_EQ(log.Count("HandleRewardBasedVideoClosed event received"), 1);
    EXPECT_EQ(Coins(), 0);
    // Unlike an interstitial, a shown video is not replaced at once. It is used up by the show,
    // and the next press has to ask for another.
    EXPECT_EQ(network->LoadsUnderWay(), 0);
    EXPECT_FALSE(ads->rewardBasedVideo->IsLoaded());
}

TEST_F(AdMobTest, FreeCoinPressWithNoVideoLoadedShowsNothingAndALaterPressShowsIt) {
    network->FailNextLoads(2, "No ad to show");  // the interstitial and the video at start
    AdMob* ads = Started();
    EXPECT_EQ(log.Count("HandleRewardBasedVideoFailedToLoad event received with message: No ad to show"), 1);
    ads->ShowRewardedVideo();
    EXPECT_FALSE(network->CurrentOverlay());
    // The press that found nothing has asked for a video, which is what lets the later press
    // succeed.
    EXPECT_EQ(network->LoadsUnderWay(), 1);
    Seconds(1);
    EXPECT_EQ(log.Count("HandleRewardBasedVideoLoaded event received"), 1);  // one load, one event
    ads->ShowRewardedVideo();
    ASSERT_TRUE(network->CurrentOverlay());
    EXPECT_EQ(network->CurrentOverlay()->kind, AdKind::RewardedVideo);
}

TEST_F(AdMobTest, ShowRewardedVideoWithoutANetworkNeitherShowsNorRequests) {
    network->FailNextLoads(2, "No ad to show");
    AdMob* ads = Started();
    // The state is that of the test above except for the connection: there the press starts a
    // load, here the reachability check stops it first.
    Offline();
    ads->ShowRewardedVideo();
    EXPECT_FALSE(network->CurrentOverlay());
    EXPECT_EQ(network->LoadsUnderWay(), 0);
}

TEST_F(AdMobTest, RewardNearTheTopOfTheCoinRangeStaysAtTheTop) {
    AdMob* ads = Started();
    // Leaves room for 100 coins where the reward is 500. A plain int sum would overflow, which is
    // undefined in C++, so the handler has to limit the result: 2147483547 + 500 ends at
    // 2147483647.
    engine.settings().SetInt("Coin", std::numeric_limits<int>::max() - 100);
    ads->HandleRewardBasedVideoRewarded({"coins", 1});
    EXPECT_EQ(Coins(), std::numeric_limits<int>::max());
}

TEST_F(AdMobTest, LeavingTheApplicationFromEachAdvertIsLogged) {
    AdMob* ads = Started();
    ads->RequestBanner();
    Seconds(1);
    // One click on a banner raises three events: opened, left the application and closed.
    network->ClickBanner();
    ads->ShowInterstitial();
    network->ClickShownAd();
    Frames(1);
    // The interstitial has to go before the video is shown, so that the next ClickShownAd lands on
    // the video.
    network->CloseShownAd();
    ads->ShowRewardedVideo();
    network->ClickShownAd();
    Frames(1);
    EXPECT_EQ(log.Count("HandleAdOpened event received"), 1);
    EXPECT_EQ(log.Count("HandleAdLeftApplication event received"), 1);
    EXPECT_EQ(log.Count("HandleAdClosed event received"), 1);
    EXPECT_EQ(log.Count("HandleInterstitialLeftApplication event received"), 1);
    EXPECT_EQ(log.Count("HandleRewardBasedVideoLeftApplication event received"), 1);
}

TEST_F(AdMobTest, EveryHandlerWritesItsLine) {
    AdMob* ads = Started();
    log.Clear();
    struct Case {
        std::function<void()> call;
        std::string line;
    };
    // Banner and interstitial handlers are static and called without an object, while the video
    // handlers are called on the wrapper.
    const std::vector<Case> cases = {
        {[] { AdMob::HandleAdLoaded(); }, "HandleAdLoaded event received."},
        {[] { AdMob::HandleAdFailedToLoad("m1"); },
         "HandleFailedToReceiveAd event received with message: m1"},
        {[] { AdMob::HandleAdOpened(); }, "HandleAdOpened event received"},
        {[] { AdMob::HandleAdClosed(); }, "HandleAdClosed event received"},
        {[] { AdMob::HandleAdLeftApplication(); }, "HandleAdLeftApplication event received"},
        {[] { AdMob::HandleInterstitialLoaded(); }, "HandleInterstitialLoaded event received."},
        {[] { AdMob::HandleInterstitialFailedToLoad("m2"); },
         "HandleInterstitialFailedToLoad event received with message: m2"},
        {[] { AdMob::HandleInterstitialOpened(); }, "HandleInterstitialOpened event received"},
        {[] { AdMob::HandleInterstitialClosed(); }, "HandleInterstitialClosed event received"},
        {[] { AdMob::HandleInterstitialLeftApplication(); },
         "HandleInterstitialLeftApplication event received"},
        {[ads] { ads->HandleRewardBasedVideoLoaded(); }, "HandleRewardBasedVideoLoaded event received"},
        {[ads] { ads->HandleRewardBasedVideoFailedToLoad("m3"); },
         "HandleRewardBasedVideoFailedToLoad event received with message: m3"},
        {[ads] { ads->HandleRewardBasedVideoOpened(); }, "HandleRewardBasedVideoOpened event received"},
        {[ads] { ads->HandleRewardBasedVideoStarted(); }, "HandleRewardBasedVideoStarted event received"},
        {[ads] { ads->HandleRewardBasedVideoClosed(); }, "HandleRewardBasedVideoClosed event received"},
        {[ads] {
             ads->HandleRewardBasedVideoRewarded({"Coins", 10});
         },
         "HandleRewardBasedVideoRewarded event received for 10 Coins"},
        {[ads] { ads->HandleRewardBasedVideoLeftApplication(); },
         "HandleRewardBasedVideoLeftApplication event received"},
    };
    for (const Case& c : cases) {
        log.Clear();
        c.call();
        // Comparing the whole list, not searching it, also fails a handler that writes a second
        // line.
        EXPECT_EQ(log.Lines(), std::vector<std::string>{c.line});
    }
}

TEST_F(AdMobTest, WithoutAnAdvertNetworkEveryRequestIsSkippedWithALogLine) {
    // A second engine with no network installed on it. It is created before the reset and before
    // Instance(), which takes no engine argument, so that the wrapper made here belongs to this
    // engine and not to the fixture's, which has a network.
    Engine bare;
    AdMob::ResetForTests();
    AdMob* ads = AdMob::Instance();
    ASSERT_NE(ads, nullptr);
    ads->RequestBanner();
    ads->ShowInterstitial();
    ads->ShowRewardedVideo();
    // Also runs the wrapper's start, which has to cope with the absent network just as the three
    // calls above do.
    bare.Frame(kFrame);
    EXPECT_TRUE(log.Contains("AdMob: no advert network is installed"));
    EXPECT_EQ(ads->bannerView, nullptr);
    EXPECT_EQ(ads->interstitial, nullptr);
}

}  // namespace
}  // namespace velmora
