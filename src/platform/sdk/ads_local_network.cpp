// The local advertising network: load timing, fill rules, the overlay and event delivery.
#include "platform/sdk/ads_local_network.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/core/config.h"
#include "platform/core/config_keys.h"

namespace velmora {

namespace {

// Simulates an advert network inside the process, with no real adverts. A load request waits in
// pending_ until its due time, then PostUpdate settles it as filled or failed and queues the
// matching event. The same PostUpdate goes on to raise the queued events, so listeners run there
// and not inside the call that caused them. A ready interstitial or video takes the single overlay
// slot when shown, and finishing or closing it frees the slot. Adverts point back to the network
// with a raw pointer that its destructor clears; the network holds banners and interstitials
// weakly but owns the video.
double NonNegativeSeconds(double seconds) {
    // NaN needs its own test: std::max(NaN, 0.0) compares false and would hand the NaN back.
    return std::isnan(seconds) ? 0.0 : std::max(seconds, 0.0);
}

}  // namespace

LocalAdSettings LocalAdSettings::FromConfig(const Config* config) {
    LocalAdSettings s;
    if (!config) return s;
    s.loadDelaySeconds =
        NonNegativeSeconds(config->GetNumber(config::kAdLoadDelaySeconds, s.loadDelaySeconds));
    s.interstitialSpacingSeconds = NonNegativeSeconds(
        config->GetNumber(config::kAdInterstitialSpacingSeconds, s.interstitialSpacingSeconds));
    s.rewardType = config->GetString(config::kAdRewardType, s.rewardType);
    s.rewardAmount = config->GetNumber(config::kAdRewardAmount, s.rewardAmount);
    return s;
}

// What every advert of the local network shares: its unit, its load state and the way back to
// the network (null once the network is gone, after which the advert does nothing).
class LocalAdNetwork::Ad : public std::enable_shared_from_this<Ad> {
  public:
    // Adverts must be made with make_shared, because loading and showing take weak and shared
    // pointers from the object itself.
    Ad(LocalAdNetwork* owner, AdKind adKind, std::string unit)
        : network(owner), kind(adKind), unitId(std::move(unit)) {}
    virtual ~Ad() = default;
    // Ad and AdEvents are unrelated bases of each concrete advert, so this is the way from an Ad
    // to its events.
    virtual AdEvents& Events() = 0;

    LocalAdNetwork* network;
    AdKind kind;
    std::string unitId;
    bool loading = false;
    bool ready = false;
    bool destroyed = false;
};

class LocalAdNetwork::Banner final : public AdBanner, public Ad {
  public:
    Banner(LocalAdNetwork* owner, std::string unit, AdSize adSize, AdPosition adPosition)
        : Ad(owner, AdKind::Banner, std::move(unit)), size(adSize), position(adPosition) {}
    AdEvents& Events() override { return *this; }

    // A banner reloads when asked, keeping its current advert on screen until the new one is in.
    void Load(const AdRequest&) override {
        // Leaves ready alone, so a reload that fails also keeps the old advert visible.
        if (network && !destroyed) network->StartLoad(*this);
    }
    void Show() override { hidden = false; }
    void Hide() override { hidden = true; }
    void Destroy() override {
        destroyed = true;
        // Clearing this makes PostUpdate drop the pending load instead of finishing it.
        loading = false;
        ready = false;
    }
    // hidden is separate from ready, so a banner hidden while loading stays off the screen when
    // its load completes.
    bool Visible() const { return ready && !hidden && !destroyed; }

    AdSize size;
    AdPosition position;
    bool hidden = false;
};

class LocalAdNetwork::Interstitial final : public AdInterstitial, public Ad {
  public:
    Interstitial(LocalAdNetwork* owner, std::string unit)
        : Ad(owner, AdKind::Interstitial, std::move(unit)) {}
    AdEvents& Events() override { return *this; }

    // An advert already waiting to be shown is kept; a shown one can be loaded again.
    void Load(const AdRequest&) override {
        if (network && !destroyed && !ready) network->StartLoad(*this);
    }
    bool IsLoaded() const override { return ready && !destroyed; }
    void Show() override {
        if (network && IsLoaded()) network->ShowOverlay(*this);
    }
    void Destroy() override {
        destroyed = true;
        loading = false;
        ready = false;
        // Destroying the advert on screen also frees the overlay for another one. Its closed event
        // is not raised, since destroyed is already set.
        if (network && network->overlayAd_.get() == this) {
            network->overlay_.reset();
            network->overlayAd_.reset();
        }
    }
};

class LocalAdNetwork::Video final : public RewardedVideo, public Ad {
  public:
    explicit Video(LocalAdNetwork* owner) : Ad(owner, AdKind::RewardedVideo, {}) {}
    AdEvents& Events() override { return *this; }

    // One video at a time: a load while one is loading or waiting to be shown changes nothing.
    void Load(const AdRequest&, std::string_view unit) override {
        // Returning before unitId is assigned keeps a second call from changing the unit of a load
        // already under way.
        if (!network || loading || ready) return;
        unitId = std::string(unit);
        network->StartLoad(*this);
    }
    bool IsLoaded() const override { return ready; }
    void Show() override {
        if (network && ready) network->ShowOverlay(*this);
    }
};

LocalAdNetwork::LocalAdNetwork(Engine& engine, LocalAdSettings adSettings)
    : settings(std::move(adSettings)), engine_(engine) {}

// The game may hold adverts longer than the network lives, so each back pointer is cleared. The
// video is not in created_ and needs its own line.
LocalAdNetwork::~LocalAdNetwork() {
    engine_.RemoveSystem(this);
    for (const auto& weak : created_)
        if (auto ad = weak.lock()) ad->network = nullptr;
    if (video_) video_->network = nullptr;
}

std::shared_ptr<LocalAdNetwork> LocalAdNetwork::Install(Engine& engine) {
    auto network =
        std::make_shared<LocalAdNetwork>(engine, LocalAdSettings::FromConfig(engine.Get<Config>()));
    engine.Provide<LocalAdNetwork>(network);
    engine.Provide<AdNetwork>(network);
    engine.AddSystem(network.get());
    return network;
}

void LocalAdNetwork::Initialize(std::string_view appId) {
    initialized_ = true;
    appId_ = std::string(appId);
}

// Expired entries are pruned at each creation, and the rest keep creation order, which ClickBanner
// relies on to find the newest banner.
void LocalAdNetwork::Track(const std::shared_ptr<Ad>& ad) {
    std::erase_if(created_, [](const std::weak_ptr<Ad>& w) { return w.expired(); });
    created_.push_back(ad);
}

std::shared_ptr<AdBanner> LocalAdNetwork::CreateBanner(std::string_view unitId, AdSize size,
                                                       AdPosition position) {
    auto banner = std::make_shared<Banner>(this, std::string(unitId), size, position);
    Track(banner);
    return banner;
}

std::shared_ptr<AdInterstitial> LocalAdNetwork::CreateInterstitial(std::string_view unitId) {
    auto interstitial = std::make_shared<Interstitial>(this, std::string(unitId));
    Track(interstitial);
    return interstitial;
}

std::shared_ptr<RewardedVideo> LocalAdNetwork::SharedRewardedVideo() {
    if (!video_) video_ = std::make_shared<Video>(this);
    return video_;
}

double LocalAdNetwork::Now() const {
    return engine_.time.realtimeSinceStartup;
}

void LocalAdNetwork::StartLoad(Ad& ad) {
    if (ad.loading) return;
    ad.loading = true;
    // The due time is fixed here: a load asked for at 10 s with a 2 s delay is due at 12 s, even
    // if the setting changes meanwhile. The weak pointer lets the game drop an advert while it
    // loads.
    pending_.push_back({ad.weak_from_this(), Now() + NonNegativeSeconds(settings.loadDelaySeconds)});
}

// Decides the outcome when a load finishes, not when it is requested; nullopt means filled. The
// order matters: being offline is tested first, so it does not use up a forced failure.
std::optional<std::string> LocalAdNetwork::FailureOf(const Ad& ad) {
    if (engine_.application.internetReachability == NetworkReachability::NotReachable)
        return std::string(kUnreachableMessage);
    if (forcedFailures_ > 0) {
        --forcedFailures_;
        return forcedMessage_;
    }
    if (ad.unitId.empty()) return std::string(kMissingUnitMessage);
    // With 30 s spacing and an interstitial shown at 100 s, a load finishing at 120 s gets no
    // fill, while one finishing at 130 s is filled.
    if (ad.kind == AdKind::Interstitial && lastInterstitialShown_ &&
        Now() - *lastInterstitialShown_ + GameTime::kWaitEpsilon < settings.interstitialSpacingSeconds)
        return std::string(kNoFillMessage);
    return std::nullopt;
}

void LocalAdNetwork::FinishLoad(Ad& ad) {
    // Cleared on failure too, otherwise StartLoad would refuse every later attempt.
    ad.loading = false;
    std::weak_ptr<Ad> weak = ad.weak_from_this();
    if (auto failure = FailureOf(ad)) {
        Queue([weak, message = std::move(*failure)] {
            if (auto a = weak.lock(); a && !a->destroyed) a->Events().failedToLoad.Invoke(message);
        });
        return;
    }
    ad.ready = true;
    Queue([weak] {
        if (auto a = weak.lock(); a && !a->destroyed) a->Events().loaded.Invoke();
    });
}

void LocalAdNetwork::Queue(std::function<void()> event) {
    events_.push_back(std::move(event));
}

// Returns false while another advert is up, leaving this one ready for a later try. Once shown, it
// must be loaded again.
bool LocalAdNetwork::ShowOverlay(Ad& ad) {
    if (overlay_) return false;
    ad.ready = false;
    overlay_ = AdOverlay{ad.kind, ad.unitId, Now()};
    // Shared ownership keeps the advert alive while it is on screen.
    overlayAd_ = ad.shared_from_this();
    if (ad.kind == AdKind::Interstitial) lastInterstitialShown_ = Now();
    std::shared_ptr<Ad> shown = overlayAd_;
    Queue([shown] {
        if (!shown->destroyed) shown->Events().opened.Invoke();
    });
    if (ad.kind == AdKind::RewardedVideo)
        Queue([shown] { static_cast<RewardedVideo&>(shown->Events()).started.Invoke(); });
    return true;
}

std::vector<ShownBanner> LocalAdNetwork::VisibleBanners() const {
    std::vector<ShownBanner> shown;
    for (const auto& weak : created_) {
        auto ad = weak.lock();
        if (!ad || ad->kind != AdKind::Banner) continue;
        const auto& banner = static_cast<const Banner&>(*ad);
        if (banner.Visible()) shown.push_back({banner.unitId, banner.size, banner.position});
    }
    return shown;
}

// Pays the reward, then closes: rewarded is queued ahead of closed. CloseShownAd on a video queues
// closed alone, so nothing is paid.
bool LocalAdNetwork::FinishShownVideo() {
    if (!overlay_ || overlay_->kind != AdKind::RewardedVideo) return false;
    std::shared_ptr<Ad> shown = std::move(overlayAd_);
    overlay_.reset();
    overlayAd_.reset();
    AdReward reward{settings.rewardType, settings.rewardAmount};
    Queue([shown, reward] { static_cast<RewardedVideo&>(shown->Events()).rewarded.Invoke(reward); });
    Queue([shown] { shown->Events().closed.Invoke(); });
    return true;
}

bool LocalAdNetwork::CloseShownAd() {
    if (!overlay_) return false;
    std::shared_ptr<Ad> shown = std::move(overlayAd_);
    overlay_.reset();
    overlayAd_.reset();
    Queue([shown] {
        if (!shown->destroyed) shown->Events().closed.Invoke();
    });
    return true;
}

bool LocalAdNetwork::ClickShownAd() {
    if (!overlay_) return false;
    // Copied, not moved, because the overlay stays up after a click.
    std::shared_ptr<Ad> shown = overlayAd_;
    Queue([shown] {
        if (!shown->destroyed) shown->Events().leftApplication.Invoke();
    });
    return true;
}

bool LocalAdNetwork::ClickBanner() {
    std::shared_ptr<Ad> newest;
    for (const auto& weak : created_) {
        auto ad = weak.lock();
        if (ad && ad->kind == AdKind::Banner && static_cast<const Banner&>(*ad).Visible()) newest = ad;
    }
    if (!newest) return false;
    std::weak_ptr<Ad> weak = newest;
    // Queued separately, so a listener that destroys the banner on opened silences the two events
    // after it.
    for (auto fire : {&AdEvents::opened, &AdEvents::leftApplication, &AdEvents::closed}) {
        Queue([weak, fire] {
            if (auto a = weak.lock(); a && !a->destroyed) (a->Events().*fire).Invoke();
        });
    }
    return true;
}

void LocalAdNetwork::FailNextLoads(int count, std::string message) {
    // Replaces the earlier count instead of adding to it: 3 followed by 1 leaves one failure.
    forcedFailures_ = std::max(count, 0);
    forcedMessage_ = std::move(message);
}

void LocalAdNetwork::CompleteLoadsNow() {
    // Puts each due time in the past; the loads still finish in the next PostUpdate, in the order
    // they were requested.
    for (auto& load : pending_) load.due = -1;
}

int LocalAdNetwork::LoadsUnderWay() const {
    int count = 0;
    for (const auto& load : pending_)
        if (auto ad = load.ad.lock(); ad && ad->loading && !ad->destroyed) ++count;
    return count;
}

void LocalAdNetwork::PostUpdate() {
    const double now = Now();
    std::vector<PendingLoad> due;
    std::erase_if(pending_, [&](const PendingLoad& load) {
        auto ad = load.ad.lock();
        if (!ad || ad->destroyed || !ad->loading) return true;
        if (load.due > now + GameTime::kWaitEpsilon) return false;
        due.push_back(load);
        return true;
    });
    // Loads falling due in one frame finish by due time, ties in request order, which settles
    // which of them take the forced failures.
    std::stable_sort(due.begin(), due.end(),
                     [](const PendingLoad& a, const PendingLoad& b) { return a.due < b.due; });
    for (const auto& load : due)
        if (auto ad = load.ad.lock()) FinishLoad(*ad);

    // What the listeners cause is queued afresh and waits for the next frame.
    std::vector<std::function<void()>> batch = std::move(events_);
    // A moved-from vector has no guaranteed contents, so it is emptied before listeners can queue
    // more.
    events_.clear();
    for (const auto& event : batch) InvokeGuarded(event);
}

}  // namespace velmora
