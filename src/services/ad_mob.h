// The game's one gateway to the advert network: a banner, an interstitial and the rewarded video.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/core/component.h"
#include "platform/sdk/ads.h"

namespace velmora {

// One instance for the whole run, kept across scene loads. The scene that places it gives the
// ids, position and size; an instance made on first use by Instance() has none of them, so its
// loads fail with the network's message. Without an installed AdNetwork every request is skipped
// with a log line.
class AdMob : public Component {
  public:
    enum class BannerPosition {
        Bottom = 0,
        Top = 1,
        TopLeft = 2,
        TopRight = 3,
        BottomLeft = 4,
        BottomRight = 5,
        Center = 6
    };
    enum class BannerSize {
        Banner = 0,
        SmartBanner = 1,
        MediumRectangle = 2,
        IABBanner = 3,
        Leaderboard = 4
    };

    static constexpr int kRewardCoins = 500;
    // Called inside the reward's commit with the coins it paid (the cloud save's journal sets it).
    static std::function<void(Engine& engine, int coins)> onCoinsPaid;

    static Ref<AdMob> _instance;
    std::shared_ptr<AdBanner> bannerView;
    std::shared_ptr<AdInterstitial> interstitial;
    std::shared_ptr<RewardedVideo> rewardBasedVideo;
    std::string appId;
    std::string bannerID;
    std::string interstitialID;
    std::string rewardedVideoAdId;
    BannerPosition bannerPosition = BannerPosition::Bottom;
    BannerSize bannerSize = BannerSize::Banner;
    static AdSize adSize;          // bannerSize for the network, set on start
    static AdPosition adPosition;  // bannerPosition for the network, set on start; top until then
    static bool BannerReady;       // a banner has loaded in this run; never reset

    // The live instance: the recorded one, else the first loaded AdMob, else a new one on an object
    // of its own that survives scene loads. Null only when no engine runs.
    static AdMob* Instance();
    // Forgets the instance and every class-wide value (test fixtures).
    static void ResetForTests();

    static AdPosition ToAdPosition(BannerPosition position);
    static AdSize ToAdSize(BannerSize size);

    void Awake() override;
    void Start() override;

    void RequestBanner();
    void RequestInterstitial();
    void RequestRewardBasedVideo();
    AdRequest createAdRequest() const;
    // Only act once a banner has been requested.
    void ShowBanner();
    void HideBanner();
    void DestroyBanner();
    // True when the interstitial has loaded; otherwise asks for a new one and gives false.
    bool IsInterstitialReady();
    void ShowInterstitial();
    void DestroyInterstitial();
    // True when a rewarded video has loaded; otherwise asks for one and gives false.
    bool IsRewardedAdReady();
    void ShowRewardedVideo();

    static void HandleAdLoaded();
    static void HandleAdFailedToLoad(const std::string& message);
    static void HandleAdOpened();
    static void HandleAdClosed();
    static void HandleAdLeftApplication();
    static void HandleInterstitialLoaded();
    static void HandleInterstitialFailedToLoad(const std::string& message);
    static void HandleInterstitialOpened();
    static void HandleInterstitialClosed();
    static void HandleInterstitialLeftApplication();
    void HandleRewardBasedVideoLoaded();
    void HandleRewardBasedVideoFailedToLoad(const std::string& message);
    void HandleRewardBasedVideoOpened();
    void HandleRewardBasedVideoStarted();
    void HandleRewardBasedVideoClosed();
    // Pays kRewardCoins into "Coin", whatever the network reports.
    void HandleRewardBasedVideoRewarded(const AdReward& reward);
    void HandleRewardBasedVideoLeftApplication();

  private:
    AdNetwork* Network() const;

    // The shared video that has the handlers, so that each of its events reaches them once.
    static std::weak_ptr<RewardedVideo> handlersAttachedTo_;
};

}  // namespace velmora
