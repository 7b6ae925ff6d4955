// The local advertising network: adverts load after a delay, show as overlays the player closes.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/engine.h"
#include "platform/sdk/ads.h"

namespace velmora {

class Config;

enum class AdKind { Banner, Interstitial, RewardedVideo };

// The full-screen advert on screen, for the front end to draw.
struct AdOverlay {
    AdKind kind = AdKind::Interstitial;
    std::string unitId;
    double shownAt = 0;  // realtimeSinceStartup of the engine
};

// A banner on screen: loaded, not hidden, not destroyed.
struct ShownBanner {
    std::string unitId;
    AdSize size;
    AdPosition position = AdPosition::Top;
};

// Tuning of the local network, read from the settings file.
struct LocalAdSettings {
    double loadDelaySeconds = 1;             // ad_load_delay_s: real time from a load to its result
    double interstitialSpacingSeconds = 60;  // ad_interstitial_spacing_s: no interstitial fill this
                                             // long after the previous one was shown
    std::string rewardType = "coins";        // ad_reward_type: what a finished video reports
    double rewardAmount = 1;                 // ad_reward_amount

    // The defaults above for every key the file does not set; negative times count as 0.
    static LocalAdSettings FromConfig(const Config* config);
};

// Load results and all events are delivered in the engine's PostUpdate, in the order they arose;
// what a delivered event causes (a new load, a show) is delivered no earlier than the next frame.
// Times are real time, so adverts load and close while the game is paused. A load fails with
// kUnreachableMessage while the platform reports no network, and an interstitial load with
// kNoFillMessage while the previous interstitial was shown less than interstitialSpacingSeconds
// ago, so that two pauses in a row show one advert, not two. One overlay at a time: a show while
// another advert covers the screen does nothing. Must not outlive its engine.
class LocalAdNetwork final : public AdNetwork, public EngineSystem {
  public:
    static constexpr std::string_view kUnreachableMessage = "Network unreachable";
    static constexpr std::string_view kNoFillMessage = "no fill";
    static constexpr std::string_view kMissingUnitMessage = "Missing ad unit id";

    explicit LocalAdNetwork(Engine& engine, LocalAdSettings settings = {});
    ~LocalAdNetwork() override;
    LocalAdNetwork(const LocalAdNetwork&) = delete;
    LocalAdNetwork& operator=(const LocalAdNetwork&) = delete;

    // Makes a network with the settings of the engine's Config (defaults without one), provides it
    // to the engine (as AdNetwork and as itself) and adds it to the frame.
    static std::shared_ptr<LocalAdNetwork> Install(Engine& engine);

    void Initialize(std::string_view appId) override;
    std::shared_ptr<AdBanner> CreateBanner(std::string_view unitId, AdSize size,
                                           AdPosition position) override;
    std::shared_ptr<AdInterstitial> CreateInterstitial(std::string_view unitId) override;
    std::shared_ptr<RewardedVideo> SharedRewardedVideo() override;

    LocalAdSettings settings;

    bool Initialized() const { return initialized_; }
    const std::string& AppId() const { return appId_; }

    // What the front end draws.
    std::optional<AdOverlay> CurrentOverlay() const { return overlay_; }
    std::vector<ShownBanner> VisibleBanners() const;

    // What the player does with the advert on screen; each returns false when there is none to act
    // on. Watching the video to its end pays (rewarded, then closed); closing early does not.
    bool FinishShownVideo();
    bool CloseShownAd();
    // Follows the overlay's link out of the game; the overlay stays until closed.
    bool ClickShownAd();
    // Follows the newest visible banner's link: opened, left the application, closed.
    bool ClickBanner();

    // Test controls. The next `count` loads to end fail with `message` (a missing network still
    // comes first); SucceedLoads cancels what is left of that.
    void FailNextLoads(int count, std::string message);
    void SucceedLoads() { forcedFailures_ = 0; }
    // Every load under way ends in the next frame, whatever its delay.
    void CompleteLoadsNow();
    int LoadsUnderWay() const;
    // The realtimeSinceStartup at which the last interstitial was shown.
    std::optional<double> LastInterstitialShownAt() const { return lastInterstitialShown_; }

    void PostUpdate() override;

  private:
    class Ad;
    class Banner;
    class Interstitial;
    class Video;
    struct PendingLoad {
        std::weak_ptr<Ad> ad;
        double due = 0;
    };

    double Now() const;
    void StartLoad(Ad& ad);
    void FinishLoad(Ad& ad);
    std::optional<std::string> FailureOf(const Ad& ad);
    // Queued for this frame's delivery (the next frame's when raised during delivery).
    void Queue(std::function<void()> event);
    bool ShowOverlay(Ad& ad);
    void Track(const std::shared_ptr<Ad>& ad);

    Engine& engine_;
    bool initialized_ = false;
    std::string appId_;
    std::vector<std::weak_ptr<Ad>> created_;
    std::shared_ptr<Video> video_;
    std::vector<PendingLoad> pending_;
    std::vector<std::function<void()>> events_;
    std::optional<AdOverlay> overlay_;
    std::shared_ptr<Ad> overlayAd_;  // kept alive while on screen, even once the game has let it go
    std::optional<double> lastInterstitialShown_;
    int forcedFailures_ = 0;
    std::string forcedMessage_;
};

}  // namespace velmora
