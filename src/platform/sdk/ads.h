// The advertising network as the game sees it: banners, interstitials and the rewarded video.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/event.h"

namespace velmora {

// Where a banner sits on the screen. Top comes first in this numbering.
enum class AdPosition {
    Top = 0,
    Bottom = 1,
    TopLeft = 2,
    TopRight = 3,
    BottomLeft = 4,
    BottomRight = 5,
    Center = 6
};

// A banner's size in density-independent pixels; a full-width banner takes the screen's width
// and a height the network chooses (width and height are 0 then).
struct AdSize {
    int width = 320;
    int height = 50;
    bool fullWidth = false;

    static constexpr AdSize Banner() { return {320, 50, false}; }
    static constexpr AdSize FullWidth() { return {0, 0, true}; }
    static constexpr AdSize MediumRectangle() { return {300, 250, false}; }
    static constexpr AdSize IabBanner() { return {468, 60, false}; }
    static constexpr AdSize Leaderboard() { return {728, 90, false}; }

    bool operator==(const AdSize&) const = default;
};

// What an advert is asked for with. The game only sends plain requests (every list empty).
struct AdRequest {
    std::vector<std::string> keywords;
    std::vector<std::string> testDevices;
};

// What a rewarded video pays, as the network reports it.
struct AdReward {
    std::string type;
    double amount = 0;
};

// Events of every advert. They are raised on the main thread during a frame, never from inside
// the call that caused them; an advert that has been let go raises nothing more.
class AdEvents {
  public:
    Event<> loaded;
    Event<std::string> failedToLoad;  // the network's message
    Event<> opened;                   // the advert covers the game
    Event<> closed;                   // the player is back in the game
    Event<> leftApplication;          // the player followed the advert out of the game
};

// A banner: loads in the background and appears by itself once loaded, unless hidden.
class AdBanner : public AdEvents {
  public:
    virtual ~AdBanner() = default;
    virtual void Load(const AdRequest& request) = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    // Takes the banner off the screen for good; later calls on it do nothing.
    virtual void Destroy() = 0;
};

// A full-screen advert, shown at most once per load.
class AdInterstitial : public AdEvents {
  public:
    virtual ~AdInterstitial() = default;
    virtual void Load(const AdRequest& request) = 0;
    virtual bool IsLoaded() const = 0;
    // Does nothing unless loaded.
    virtual void Show() = 0;
    virtual void Destroy() = 0;
};

// The network's one rewarded-video object; each load with a unit id readies one video.
class RewardedVideo : public AdEvents {
  public:
    virtual ~RewardedVideo() = default;
    virtual void Load(const AdRequest& request, std::string_view unitId) = 0;
    virtual bool IsLoaded() const = 0;
    // Does nothing unless loaded.
    virtual void Show() = 0;

    Event<> started;           // playback began
    Event<AdReward> rewarded;  // watched to its end; comes before closed
};

// The interface the game's advert wrapper talks to.
class AdNetwork {
  public:
    virtual ~AdNetwork() = default;
    virtual void Initialize(std::string_view appId) = 0;
    virtual std::shared_ptr<AdBanner> CreateBanner(std::string_view unitId, AdSize size,
                                                   AdPosition position) = 0;
    virtual std::shared_ptr<AdInterstitial> CreateInterstitial(std::string_view unitId) = 0;
    // Always the same object for one network.
    virtual std::shared_ptr<RewardedVideo> SharedRewardedVideo() = 0;
};

}  // namespace velmora
