// Tests of the local advert network: load timing, failures, fill spacing, the overlay and events.
#include "platform/sdk/ads_local_network.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/config.h"
#include "platform/core/log.h"

namespace velmora {
namespace {

constexpr float kFrame = 0.25f;  // exact in binary, so real time sums to whole seconds

// Records every event of one advert, in the order delivered.
struct Recorder {
    std::vector<std::string> seen;
    // The listeners hold a pointer to this recorder, so it must neither move nor go away while the
    // advert can still raise events.
    void Watch(AdEvents& ad) {
        ad.loaded.AddListener([this] { seen.push_back("loaded"); });
        ad.failedToLoad.AddListener([this](const std::string& m) { seen.push_back("failed: " + m); });
        ad.opened.AddListener([this] { seen.push_back("opened"); });
        ad.closed.AddListener([this] { seen.push_back("closed"); });
        ad.leftApplication.AddListener([this] { seen.push_back("left"); });
    }
    void Watch(RewardedVideo& video) {
        // The cast picks the overload for the common events. Without it the call would choose this
        // same function again and never end.
        Watch(static_cast<AdEvents&>(video));
        video.started.AddListener([this] { seen.push_back("started"); });
        video.rewarded.AddListener([this](const AdReward& r) {
            // %g drops trailing zeros, so 2.5 is written as "2.5" and a whole amount without a
            // decimal point.
            char amount[32];
            std::snprintf(amount, sizeof amount, "%g", r.amount);
            seen.push_back("rewarded " + std::string(amount) + " " + r.type);
        });
    }
};

using Seen = std::vector<std::string>;

// Every test gets its own engine and network, with the clock at zero and the default settings: a
// load takes 1 s and interstitials are spaced 60 s apart.
class AdNetworkTest : public testing::Test {
  protected:
    AdNetworkTest() { Debug::SetConsoleEnabled(false); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Frame(kFrame);
    }
    // Four frames make a second. Rounding guards the division, and with frames of 0.25 s a time in
    // quarter seconds is met exactly.
    void Seconds(double seconds) { Frames(static_cast<int>(std::lround(seconds / kFrame))); }
    // Hands back an advert that is ready to show. It moves the clock on by one second, the default
    // load delay, which tests that check times have to count in.
    std::shared_ptr<AdInterstitial> LoadedInterstitial(const std::string& unit, Recorder& rec) {
        auto ad = network->CreateInterstitial(unit);
        rec.Watch(*ad);
        ad->Load({});
        Seconds(1);
        EXPECT_TRUE(ad->IsLoaded());
        return ad;
    }

    Engine engine;
    // Declared after the engine it is installed in, so the engine already exists when Install
    // runs.
    std::shared_ptr<LocalAdNetwork> network = LocalAdNetwork::Install(engine);
};

TEST_F(AdNetworkTest, InstallProvidesTheNetworkAndInitialiseKeepsTheAppId) {
    // Found under the interface, which is what a game asks for, and under the local type, which
    // has the controls used by these tests.
    EXPECT_EQ(engine.Get<AdNetwork>(), network.get());
    EXPECT_EQ(engine.Get<LocalAdNetwork>(), network.get());
    EXPECT_FALSE(network->Initialized());
    network->Initialize("app-7");
    EXPECT_TRUE(network->Initialized());
    EXPECT_EQ(network->AppId(), "app-7");
}

TEST_F(AdNetworkTest, LoadEndsAfterItsDelayInRealTimeEvenWhilePaused) {
    // Game time stands still, so a load timed by it would never end.
    engine.time.timeScale = 0;  // adverts load behind the pause panel
    Recorder rec;
    auto ad = network->CreateInterstitial("unit-i");
    rec.Watch(*ad);
    ad->Load({});
    EXPECT_TRUE(rec.seen.empty());  // never from inside the call
    EXPECT_EQ(network->LoadsUnderWay(), 1);
    Frames(3);  // 0.75 s
    EXPECT_TRUE(rec.seen.empty());
    EXPECT_FALSE(ad->IsLoaded());
    Frames(1);  // 1 s
    EXPECT_EQ(rec.seen, Seen{"loaded"});
    EXPECT_TRUE(ad->IsLoaded());
    EXPECT_EQ(network->LoadsUnderWay(), 0);
    // Two more seconds show that a load reports once and not in every frame after its end.
    Frames(8);
    EXPECT_EQ(rec.seen, Seen{"loaded"});
}

TEST_F(AdNetworkTest, LoadsFailWithTheirReasonAndLeaveNothingLoaded) {
    struct Case {
        const char* name;
        std::string unit;
        bool offline;
        int forced;
        std::string expected;
    };
    // The third case sets both causes at once to fix which one is reported; the last sets neither
    // and has to load.
    const std::vector<Case> cases = {
        {"offline", "unit", true, 0, "failed: Network unreachable"},
        {"forced", "unit", false, 1, "failed: Internal error 3"},
        {"offline comes before a forced failure", "unit", true, 1, "failed: Network unreachable"},
        {"no unit id", "", false, 0, "failed: Missing ad unit id"},
        {"fills", "unit", false, 0, "loaded"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        network->FailNextLoads(c.forced, "Internal error 3");
        engine.application.internetReachability =
            c.offline ? NetworkReachability::NotReachable : NetworkReachability::ReachableViaLocalAreaNetwork;
        Recorder rec;
        auto ad = network->CreateInterstitial(c.unit);
        rec.Watch(*ad);
        ad->Load({});
        Seconds(1);
        EXPECT_EQ(rec.seen, Seen{c.expected});
        EXPECT_EQ(ad->IsLoaded(), c.expected == "loaded");
        // Clears a forced failure that is still waiting, so that no case can pass one on to the
        // next.
        network->SucceedLoads();
    }
}

TEST_F(AdNetworkTest, ReachabilityCountsWhenTheLoadEnds) {
    Recorder rec;
    auto ad = network->CreateInterstitial("unit");
    rec.Watch(*ad);
    ad->Load({});
    Frames(2);
    // Half way through the one-second load. It started online, so only a check made at its end can
    // report the failure.
    engine.application.internetReachability = NetworkReachability::NotReachable;
    Frames(2);
    EXPECT_EQ(rec.seen, Seen{"failed: Network unreachable"});
}

TEST_F(AdNetworkTest, ForcedFailuresCoverTheNextLoadsOnlyAndCanBeCancelled) {
    // The count is used up by loads in the order they were started: the first two fail and the
    // third gets its fill.
    network->FailNextLoads(2, "Timeout");
    Recorder rec;
    std::vector<std::shared_ptr<AdInterstitial>> ads;
    for (int i = 0; i < 3; ++i) {
        ads.push_back(network->CreateInterstitial("unit"));
        rec.Watch(*ads.back());
        ads.back()->Load({});
    }
    Seconds(1);
    EXPECT_EQ(rec.seen, (Seen{"failed: Timeout", "failed: Timeout", "loaded"}));

    network->FailNextLoads(5, "Timeout");
    // Cancels all five before any load has used one.
    network->SucceedLoads();
    Recorder later;
    auto ad = network->CreateInterstitial("unit");
    later.Watch(*ad);
    ad->Load({});
    Seconds(1);
    EXPECT_EQ(later.seen, Seen{"loaded"});
}

TEST_F(AdNetworkTest, CompleteLoadsNowEndsEveryLoadInTheNextFrame) {
    // Far longer than the test runs, so the loads can end only through CompleteLoadsNow.
    network->settings.loadDelaySeconds = 30;
    Recorder rec;
    auto a = network->CreateInterstitial("a");
    auto b = network->CreateBanner("b", AdSize::Banner(), AdPosition::Top);
    rec.Watch(*a);
    rec.Watch(*b);
    a->Load({});
    b->Load({});
    network->CompleteLoadsNow();
    // Ending the loads at once does not mean reporting at once; listeners are still called from
    // the next frame.
    EXPECT_TRUE(rec.seen.empty());
    Frames(1);
    EXPECT_EQ(rec.seen, (Seen{"loaded", "loaded"}));
}

TEST_F(AdNetworkTest, BannerAppearsByItselfOnceLoadedAndHideAndShowToggleIt) {
    Recorder rec;
    auto banner = network->CreateBanner("unit-b", AdSize::Leaderboard(), AdPosition::BottomRight);
    rec.Watch(*banner);
    banner->Load({});
    EXPECT_TRUE(network->VisibleBanners().empty());
    Seconds(1);
    ASSERT_EQ(network->VisibleBanners().size(), 1u);
    const ShownBanner shown = network->VisibleBanners()[0];
    EXPECT_EQ(shown.unitId, "unit-b");
    EXPECT_EQ(shown.size, AdSize::Leaderboard());
    EXPECT_EQ(shown.position, AdPosition::BottomRight);
    banner->Hide();
    EXPECT_TRUE(network->VisibleBanners().empty());
    banner->Show();
    EXPECT_EQ(network->VisibleBanners().size(), 1u);
    // Hiding and showing raise no events, so the list still holds the one load.
    EXPECT_EQ(rec.seen, Seen{"loaded"});
    EXPECT_FALSE(network->CurrentOverlay());  // a banner is no overlay
}

TEST_F(AdNetworkTest, BannerHiddenWhileLoadingStaysHidden) {
    auto banner = network->CreateBanner("unit-b", AdSize::Banner(), AdPosition::Top);
    banner->Load({});
    Frames(1);
    // Called before there is anything to hide. The wish has to be remembered, or the banner would
    // appear by itself when its load ends.
    banner->Hide();
    Seconds(1);
    EXPECT_TRUE(network->VisibleBanners().empty());
    banner->Show();
    EXPECT_EQ(network->VisibleBanners().size(), 1u);
}

TEST_F(AdNetworkTest, DestroyedBannerLeavesTheScreenAndRaisesNothingMore) {
    Recorder rec;
    auto banner = network->CreateBanner("unit-b", AdSize::Banner(), AdPosition::Top);
    rec.Watch(*banner);
    banner->Load({});
    Seconds(1);
    // Leaves a second load running when the banner is destroyed, so that its late end would show
    // as another "loaded".
    banner->Load({});  // a refresh under way
    banner->Destroy();
    EXPECT_TRUE(network->VisibleBanners().empty());
    Seconds(2);
    // After Destroy, showing and loading have no effect: nothing comes back on screen, there is
    // nothing to click and no event is added.
    banner->Show();
    banner->Load({});
    Seconds(2);
    EXPECT_TRUE(network->VisibleBanners().empty());
    EXPECT_FALSE(network->ClickBanner());
    EXPECT_EQ(rec.seen, Seen{"loaded"});
}

TEST_F(AdNetworkTest, AdvertLetGoRaisesNothing) {
    Recorder rec;
    auto ad = network->CreateInterstitial("unit");
    rec.Watch(*ad);
    ad->Load({});
    // Drops the test's only reference in the middle of a load. The network must not keep the
    // advert alive just to report, and the load no longer counts as under way.
    ad.reset();
    Seconds(2);
    EXPECT_TRUE(rec.seen.empty());
    EXPECT_EQ(network->LoadsUnderWay(), 0);
}

TEST_F(AdNetworkTest, InterstitialShowsOnceAsAnOverlayUntilThePlayerClosesIt) {
    Recorder rec;
    auto ad = LoadedInterstitial("unit-i", rec);
    Seconds(2);  // shown at 3 s of real time
    ad->Show();
    EXPECT_EQ(rec.seen, Seen{"loaded"});  // opened waits for the frame
    ASSERT_TRUE(network->CurrentOverlay());
    EXPECT_EQ(network->CurrentOverlay()->kind, AdKind::Interstitial);
    EXPECT_EQ(network->CurrentOverlay()->unitId, "unit-i");
    // One second of loading and two of waiting. Quarter-second frames add up exactly, so the time
    // can be compared as a double.
    EXPECT_DOUBLE_EQ(network->CurrentOverlay()->shownAt, 3.0);
    // Showing uses the advert up, which is why the second Show below adds no further "opened".
    EXPECT_FALSE(ad->IsLoaded());
    ad->Show();
    Frames(1);
    EXPECT_EQ(rec.seen, (Seen{"loaded", "opened"}));
    EXPECT_FALSE(network->FinishShownVideo());  // no video on screen
    // Following the link is reported as "left" but does not end the overlay; only closing it does.
    EXPECT_TRUE(network->ClickShownAd());
    Frames(1);
    EXPECT_TRUE(network->CurrentOverlay());  // following the link leaves the advert up
    EXPECT_TRUE(network->CloseShownAd());
    EXPECT_FALSE(network->CurrentOverlay());
    Frames(1);
    EXPECT_EQ(rec.seen, (Seen{"loaded", "opened", "left", "closed"}));
    // With nothing on screen the call reports false and raises no second "closed".
    EXPECT_FALSE(network->CloseShownAd());
}

TEST_F(AdNetworkTest, InterstitialLetGoWhileOnScreenStillReportsItsClose) {
    Recorder rec;
    auto ad = LoadedInterstitial("unit-i", rec);
    ad->Show();
    // Unlike an advert let go while loading, one that is on screen has to stay able to report
    // until it is closed.
    ad.reset();  // the game asks for the next one at once
    Frames(1);
    network->CloseShownAd();
    Frames(1);
    EXPECT_EQ(rec.seen, (Seen{"loaded", "opened", "closed"}));
}

TEST_F(AdNetworkTest, DestroyedInterstitialLeavesTheScreenSilently) {
    Recorder rec;
    auto ad = LoadedInterstitial("unit-i", rec);
    ad->Show();
    // Comes before the frame that would have delivered "opened", so that waiting event is dropped
    // along with the advert.
    ad->Destroy();
    EXPECT_FALSE(network->CurrentOverlay());
    Frames(2);
    EXPECT_EQ(rec.seen, Seen{"loaded"});
}

// The spacing runs from the moment an interstitial was shown to the moment the next load ends. A
// load begun at 59.5 s ends at 60.5 s, which is 59.5 s after the showing at 1 s and so still
// within the 60.
TEST_F(AdNetworkTest, NoInterstitialFillWithinTheSpacingOfThePreviousOneShown) {
    Recorder first;
    auto shown = LoadedInterstitial("unit-i", first);
    shown->Show();  // at 1 s
    // Closing at once does not shorten the wait, as the time kept is that of showing.
    network->CloseShownAd();
    EXPECT_DOUBLE_EQ(*network->LastInterstitialShownAt(), 1.0);

    struct Attempt {
        double loadAt;  // seconds of real time at which the load starts
        std::string expected;
    };
    // Loads end one second after they start; 61 s is the first moment with a fill.
    const std::vector<Attempt> attempts = {
        {1, "failed: no fill"}, {30, "failed: no fill"}, {59.5, "failed: no fill"}, {60, "loaded"}};
    for (const Attempt& a : attempts) {
        SCOPED_TRACE(a.loadAt);
        Seconds(a.loadAt - engine.time.realtimeSinceStartup);
        Recorder rec;
        auto next = network->CreateInterstitial("unit-i");
        rec.Watch(*next);
        next->Load({});
        Seconds(1);
        EXPECT_EQ(rec.seen, Seen{a.expected});
    }
}

TEST_F(AdNetworkTest, SpacingAppliesToInterstitialsOnly) {
    Recorder rec;
    auto shown = LoadedInterstitial("unit-i", rec);
    shown->Show();
    network->CloseShownAd();
    // Watches banner and video together. Both load within a second of an interstitial being shown,
    // when another interstitial would get no fill.
    Recorder others;
    auto banner = network->CreateBanner("b", AdSize::Banner(), AdPosition::Top);
    others.Watch(*banner);
    banner->Load({});
    auto video = network->SharedRewardedVideo();
    others.Watch(*video);
    video->Load({}, "v");
    Seconds(1);
    EXPECT_EQ(others.seen, (Seen{"loaded", "loaded"}));
}

TEST_F(AdNetworkTest, SpacingComesFromTheSettingsAndZeroTurnsItOff) {
    // With the default of 60 s the second load, right after the first showing, would end in "no
    // fill".
    network->settings.interstitialSpacingSeconds = 0;
    Recorder rec;
    auto shown = LoadedInterstitial("unit-i", rec);
    shown->Show();
    network->CloseShownAd();
    Recorder next;
    LoadedInterstitial("unit-i", next);
    EXPECT_EQ(next.seen, Seen{"loaded"});
}

TEST_F(AdNetworkTest, RewardedVideoIsOneSharedObjectLoadingOneVideoAtATime) {
    auto video = network->SharedRewardedVideo();
    EXPECT_EQ(network->SharedRewardedVideo(), video);
    Recorder rec;
    rec.Watch(*video);
    video->Load({}, "unit-v");
    Frames(1);
    // Asked for while the first load is under way, so both calls are dropped, whichever unit they
    // name.
    video->Load({}, "unit-v");
    video->Load({}, "other");
    Seconds(1);
    EXPECT_EQ(rec.seen, Seen{"loaded"});
    EXPECT_TRUE(video->IsLoaded());
    video->Load({}, "other");  // one waiting to be shown already
    Seconds(1);
    EXPECT_EQ(rec.seen, Seen{"loaded"});
    video->Show();
    // The unit of the first request shows that none of the later calls replaced the video.
    EXPECT_EQ(network->CurrentOverlay()->unitId, "unit-v");
}

TEST_F(AdNetworkTest, VideoWatchedToItsEndPaysBeforeItCloses) {
    network->settings.rewardType = "gems";
    // A fraction, so that an amount cut down to a whole number would be noticed.
    network->settings.rewardAmount = 2.5;
    auto video = network->SharedRewardedVideo();
    Recorder rec;
    rec.Watch(*video);
    video->Load({}, "unit-v");
    Seconds(1);
    video->Show();
    EXPECT_FALSE(video->IsLoaded());
    EXPECT_EQ(network->CurrentOverlay()->kind, AdKind::RewardedVideo);
    Frames(1);
    // Takes the overlay down at once, while the events wait for the frame. The reward comes before
    // "closed", so a game can settle it by the time it resumes.
    EXPECT_TRUE(network->FinishShownVideo());
    EXPECT_FALSE(network->CurrentOverlay());
    Frames(1);
    EXPECT_EQ(rec.seen, (Seen{"loaded", "opened", "started", "rewarded 2.5 gems", "closed"}));
}

TEST_F(AdNetworkTest, VideoClosedEarlyPaysNothing) {
    auto video = network->SharedRewardedVideo();
    Recorder rec;
    rec.Watch(*video);
    video->Load({}, "unit-v");
    Seconds(1);
    video->Show();
    Frames(1);
    // Closing is not finishing: the video ends with "closed" and no "rewarded", and afterwards
    // there is no video left to finish.
    network->CloseShownAd();
    Frames(3);
    EXPECT_EQ(rec.seen, (Seen{"loaded", "opened", "started", "closed"}));
    EXPECT_FALSE(network->FinishShownVideo());
}

TEST_F(AdNetworkTest, OneOverlayAtATime) {
    Recorder rec;
    auto ad = LoadedInterstitial("unit-i", rec);
    auto video = network->SharedRewardedVideo();
    video->Load({}, "unit-v");
    Seconds(1);
    ad->Show();
    // Refused because the interstitial holds the screen. A refused Show must not use up the loaded
    // video, which is shown further down.
    video->Show();
    EXPECT_EQ(network->CurrentOverlay()->kind, AdKind::Interstitial);
    EXPECT_TRUE(video->IsLoaded());  // still there for later
    network->CloseShownAd();
    video->Show();
    EXPECT_EQ(network->CurrentOverlay()->kind, AdKind::RewardedVideo);
}

TEST_F(AdNetworkTest, BannerClickOpensLeavesAndComesBack) {
    Recorder older, newer;
    auto a = network->CreateBanner("a", AdSize::Banner(), AdPosition::Top);
    auto b = network->CreateBanner("b", AdSize::Banner(), AdPosition::Bottom);
    older.Watch(*a);
    newer.Watch(*b);
    EXPECT_FALSE(network->ClickBanner());
    a->Load({});
    b->Load({});
    Seconds(1);
    // Both banners are visible. The click goes to the one made and loaded last, and the older one
    // hears nothing of it.
    EXPECT_TRUE(network->ClickBanner());
    Frames(1);
    EXPECT_EQ(older.seen, Seen{"loaded"});
    EXPECT_EQ(newer.seen, (Seen{"loaded", "opened", "left", "closed"}));
}

TEST_F(AdNetworkTest, WhatAListenerCausesWaitsForTheNextFrame) {
    Recorder rec;
    auto ad = network->CreateInterstitial("unit-i");
    rec.Watch(*ad);
    // Captured by reference: a copy of the pointer kept in the advert's own listener would hold
    // the advert alive for good.
    ad->loaded.AddListener([&] { ad->Show(); });
    ad->Load({});
    Seconds(1);
    EXPECT_EQ(rec.seen, Seen{"loaded"});
    // Show acts at once, even from inside a listener, but its "opened" waits. Delivering it in the
    // same frame would let listeners that trigger each other keep a frame from ending.
    EXPECT_TRUE(network->CurrentOverlay());
    Frames(1);
    EXPECT_EQ(rec.seen, (Seen{"loaded", "opened"}));
}

TEST_F(AdNetworkTest, AListenerThatFailsDoesNotStopTheOthers) {
    Recorder rec;
    auto ad = network->CreateInterstitial("unit-i");
    // Added before the recorder, so the recorder is reached only if the exception is caught for
    // each listener.
    ad->loaded.AddListener([] { throw std::runtime_error("listener broke"); });
    rec.Watch(*ad);
    ad->Load({});
    // Has to be open before the load ends, since that is when the listener throws.
    Debug::LogCapture log;
    Seconds(1);
    EXPECT_EQ(rec.seen, Seen{"loaded"});
    EXPECT_TRUE(log.Contains("listener broke"));
}

TEST(AdNetworkLifetimeTest, AdvertsOutlivingTheirNetworkDoNothing) {
    Engine engine;
    // Held by the test itself and not made through Install, so that it can be deleted while the
    // engine and the adverts live on.
    auto network = std::make_unique<LocalAdNetwork>(engine);
    engine.AddSystem(network.get());
    auto banner = network->CreateBanner("b", AdSize::Banner(), AdPosition::Top);
    auto ad = network->CreateInterstitial("i");
    auto video = network->SharedRewardedVideo();
    // Still under way when the network goes, so there is unfinished work to drop as well as idle
    // adverts.
    ad->Load({});
    network.reset();
    banner->Load({});
    banner->Show();
    ad->Load({});
    ad->Show();
    ad->Destroy();
    video->Load({}, "v");
    video->Show();
    // A single frame of 2 s, longer than the default delay, in which a load that had survived
    // would end.
    engine.Frame(2);
    EXPECT_FALSE(ad->IsLoaded());
    EXPECT_FALSE(video->IsLoaded());
}

TEST(AdNetworkSettingsTest, ReadFromTheSettingsFileWithDefaults) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> values;
        LocalAdSettings expected;
    };
    // Expected values are in the order load delay, interstitial spacing, reward type, reward
    // amount. Negative times become zero, while text that is not a number leaves the default in
    // place.
    const std::vector<Case> cases = {
        {"defaults", {}, {1, 60, "coins", 1}},
        {"all set",
         {{"ad_load_delay_s", "2.5"},
          {"ad_interstitial_spacing_s", "90"},
          {"ad_reward_type", "gold"},
          {"ad_reward_amount", "10"}},
         {2.5, 90, "gold", 10}},
        {"negative times count as zero",
         {{"ad_load_delay_s", "-3"}, {"ad_interstitial_spacing_s", "-1"}},
         {0, 0, "coins", 1}},
        {"not a number keeps the default", {{"ad_load_delay_s", "soon"}}, {1, 60, "coins", 1}},
    };
    Debug::SetConsoleEnabled(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new one for each case, so that values set by one case cannot reach the next.
        Config config;
        for (const auto& [k, v] : c.values) config.Set(k, v);
        const LocalAdSettings s = LocalAdSettings::FromConfig(&config);
        EXPECT_DOUBLE_EQ(s.loadDelaySeconds, c.expected.loadDelaySeconds);
        EXPECT_DOUBLE_EQ(s.interstitialSpacingSeconds, c.expected.interstitialSpacingSeconds);
        EXPECT_EQ(s.rewardType, c.expected.rewardType);
        EXPECT_DOUBLE_EQ(s.rewardAmount, c.expected.rewardAmount);
    }
    // No settings file at all is allowed and gives the defaults.
    EXPECT_DOUBLE_EQ(LocalAdSettings::FromConfig(nullptr).interstitialSpacingSeconds, 60);
}

TEST(AdNetworkSettingsTest, InstallTakesTheEnginesSettingsFile) {
    Engine engine;
    auto config = std::make_shared<Config>();
    config->Set("ad_load_delay_s", "2");
    // Has to come before Install, where the network takes its settings from the engine.
    engine.Provide<Config>(config);
    auto network = LocalAdNetwork::Install(engine);
    EXPECT_DOUBLE_EQ(network->settings.loadDelaySeconds, 2);
    auto ad = network->CreateInterstitial("i");
    ad->Load({});
    // Seven frames make 1.75 s, just short of the configured 2 s; the eighth completes it. With
    // the default delay the advert would have been ready after four.
    for (int i = 0; i < 7; ++i) engine.Frame(kFrame);
    EXPECT_FALSE(ad->IsLoaded());
    engine.Frame(kFrame);
    EXPECT_TRUE(ad->IsLoaded());
}

}  // namespace
}  // namespace velmora
