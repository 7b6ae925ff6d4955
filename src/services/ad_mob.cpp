// The advert wrapper: requests, shows, the network's events and the rewarded-video payout.
#include "services/ad_mob.h"

#include <charconv>

#include <limits>
#include "platform/core/std_compat.h"

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/process_statics.h"
#include "platform/core/save_keys.h"

namespace velmora {

namespace {

// What the ledger calls internet availability, read straight from the application: the adverts
// need no more of the earnings account.
bool Offline() {
    const Engine* engine = Engine::Current();
    // No running engine counts as offline, so the show methods return before touching the network.
    return !engine || engine->application.internetReachability == NetworkReachability::NotReachable;
}

// The shortest text that reads back as the same double ("500", "0.5").
std::string AmountText(double amount) {
    char buffer[32];
    const auto [end, error] = compat::to_chars(buffer, buffer + sizeof buffer, amount);
    return error == std::errc() ? std::string(buffer, end) : std::string();
}

}  // namespace

Ref<AdMob> AdMob::_instance;
std::function<void(Engine& engine, int coins)> AdMob::onCoinsPaid;
AdSize AdMob::adSize = AdSize::Banner();
AdPosition AdMob::adPosition = AdPosition::Top;
bool AdMob::BannerReady = false;
std::weak_ptr<RewardedVideo> AdMob::handlersAttachedTo_;

AdMob* AdMob::Instance() {
    if (AdMob* live = _instance.Get()) return live;
    Engine* engine = Engine::Current();
    if (!engine) {
        Debug::LogWarning("AdMob: no engine is running");
        return nullptr;
    }
    // Picks up a component that exists but has not been recorded yet, before a second one is made.
    if (AdMob* found = engine->FindObjectOfType<AdMob>()) {
        _instance = found;
        return found;
    }
    GameObject* holder = engine->CreateObject("AdMob");
    engine->DontDestroyOnLoad(holder);
    AdMob* made = holder->AddComponent<AdMob>();
    // Awake records the same pointer. Whichever comes first, the other finds this very object and
    // nothing is removed.
    _instance = made;
    return made;
}

void AdMob::ResetForTests() {
    _instance = nullptr;
    adSize = AdSize::Banner();
    adPosition = AdPosition::Top;
    BannerReady = false;
    // With this forgotten, the next rewarded request attaches its handlers again, even to the same
    // video.
    handlersAttachedTo_.reset();
}
// The constant exists for its initialiser, which registers the reset while the program's statics
// are being set up.
[[maybe_unused]] const bool kStaticsRegistered = ProcessStatics::Register("AdMob", &AdMob::ResetForTests);

AdPosition AdMob::ToAdPosition(BannerPosition position) {
    switch (position) {
        case BannerPosition::Bottom:
            return AdPosition::Bottom;
        case BannerPosition::Top:
            return AdPosition::Top;
        case BannerPosition::TopLeft:
            return AdPosition::TopLeft;
        case BannerPosition::TopRight:
            return AdPosition::TopRight;
        case BannerPosition::BottomLeft:
            return AdPosition::BottomLeft;
        case BannerPosition::BottomRight:
            return AdPosition::BottomRight;
        case BannerPosition::Center:
            return AdPosition::Center;
    }
    // Reached only by a number outside the enum, such as one cast from scene data; the cases above
    // cover each named value.
    return AdPosition::Bottom;
}

AdSize AdMob::ToAdSize(BannerSize size) {
    switch (size) {
        case BannerSize::Banner:
            return AdSize::Banner();
        case BannerSize::SmartBanner:
            // The one case whose name differs on the network's side: a smart banner becomes the
            // full-width size.
            return AdSize::FullWidth();
        case BannerSize::MediumRectangle:
            return AdSize::MediumRectangle();
        case BannerSize::IABBanner:
            return AdSize::IabBanner();
        case BannerSize::Leaderboard:
            return AdSize::Leaderboard();
    }
    return AdSize::Banner();
}

// A second wrapper (a scene placing one after the instance exists) would show a second banner
// and pay every reward twice; the first one stays and the newcomer removes itself.
void AdMob::Awake() {
    AdMob* live = _instance.Get();
    if (!live) {
        _instance = this;
        return;
    }
    if (live != this) {
        Debug::LogWarning("AdMob: an instance already exists; the one on '" + gameObject().name +
                          "' is removed");
        // Passes the component, not its game object.
        GetEngine().Destroy(this);
    }
}

void AdMob::Start() {
    // A duplicate turned away in Awake may still get here; it must not initialise the network or
    // request adverts a second time.
    if (_instance.Get() != this) return;
    GetEngine().DontDestroyOnLoad(&gameObject());
    // Initialisation comes before the two requests below, which use the same network.
    if (AdNetwork* network = Network()) network->Initialize(appId);
    // The position and size are converted here for later RequestBanner calls, since Start requests
    // no banner itself. A banner requested earlier would use the static defaults, top and standard
    // size.
    adPosition = ToAdPosition(bannerPosition);
    adSize = ToAdSize(bannerSize);
    RequestInterstitial();
    RequestRewardBasedVideo();
}

AdNetwork* AdMob::Network() const {
    AdNetwork* network = GetEngine().Get<AdNetwork>();
    if (!network) Debug::LogWarning("AdMob: no advert network is installed");
    return network;
}

AdRequest AdMob::createAdRequest() const {
    return AdRequest{};
}

void AdMob::RequestBanner() {
    AdNetwork* network = Network();
    if (!network) return;
    // The old banner is destroyed first, so that it does not stay on screen beside its
    // replacement.
    if (bannerView) bannerView->Destroy();
    bannerView = network->CreateBanner(bannerID, adSize, adPosition);
    // Listeners go on before Load, so an event raised during that call is not missed. These
    // handlers are static and need no reference to this component.
    bannerView->loaded.AddListener(&AdMob::HandleAdLoaded);
    bannerView->failedToLoad.AddListener(&AdMob::HandleAdFailedToLoad);
    bannerView->opened.AddListener(&AdMob::HandleAdOpened);
    bannerView->closed.AddListener(&AdMob::HandleAdClosed);
    bannerView->leftApplication.AddListener(&AdMob::HandleAdLeftApplication);
    bannerView->Load(createAdRequest());
}

void AdMob::RequestInterstitial() {
    AdNetwork* network = Network();
    if (!network) return;
    // The one it replaces is let go, not destroyed: when it is on screen the network keeps it
    // until the player closes it.
    interstitial = network->CreateInterstitial(interstitialID);
    interstitial->loaded.AddListener(&AdMob::HandleInterstitialLoaded);
    interstitial->failedToLoad.AddListener(&AdMob::HandleInterstitialFailedToLoad);
    interstitial->opened.AddListener(&AdMob::HandleInterstitialOpened);
    interstitial->closed.AddListener(&AdMob::HandleInterstitialClosed);
    interstitial->leftApplication.AddListener(&AdMob::HandleInterstitialLeftApplication);
    interstitial->Load(createAdRequest());
}

void AdMob::RequestRewardBasedVideo() {
    AdNetwork* network = Network();
    if (!network) return;
    rewardBasedVideo = network->SharedRewardedVideo();
    // The network hands out one shared video, so repeated requests usually meet the same object.
    // Attaching again would run the reward handler twice and pay 1000 coins instead of 500. An
    // expired weak pointer locks to null, differs from the new video and leads to a fresh
    // attachment.
    if (handlersAttachedTo_.lock() != rewardBasedVideo) {
        handlersAttachedTo_ = rewardBasedVideo;
        // Each lambda copies this Ref, so events go to the instance that attached the handlers,
        // not to whichever one requested last.
        Ref<AdMob> self(this);
        rewardBasedVideo->loaded.AddListener([self] { self->HandleRewardBasedVideoLoaded(); });
        rewardBasedVideo->failedToLoad.AddListener(
            [self](const std::string& message) { self->HandleRewardBasedVideoFailedToLoad(message); });
        rewardBasedVideo->opened.AddListener([self] { self->HandleRewardBasedVideoOpened(); });
        rewardBasedVideo->started.AddListener([self] { self->HandleRewardBasedVideoStarted(); });
        rewardBasedVideo->rewarded.AddListener(
            [self](const AdReward& reward) { self->HandleRewardBasedVideoRewarded(reward); });
        rewardBasedVideo->closed.AddListener([self] { self->HandleRewardBasedVideoClosed(); });
        rewardBasedVideo->leftApplication.AddListener(
            [self] { self->HandleRewardBasedVideoLeftApplication(); });
    }
    // Runs on every request, whether or not handlers were attached. The advert id is given here,
    // while the banner and interstitial take theirs on creation.
    rewardBasedVideo->Load(createAdRequest(), rewardedVideoAdId);
}

void AdMob::ShowBanner() {
    if (bannerView) bannerView->Show();
}

void AdMob::HideBanner() {
    if (bannerView) bannerView->Hide();
}

void AdMob::DestroyBanner() {
    if (!bannerView) return;
    bannerView->Destroy();
    // Dropping the pointer makes later show, hide and destroy calls do nothing until a new banner
    // is requested.
    bannerView.reset();
}

bool AdMob::IsInterstitialReady() {
    if (interstitial && interstitial->IsLoaded()) return true;
    RequestInterstitial();
    return false;
}

void AdMob::ShowInterstitial() {
    // Checked before readiness, because the readiness check can itself start a request.
    if (Offline()) return;
    if (!IsInterstitialReady()) return;
    interstitial->Show();
    // Fetches the next advert straight away. From here `interstitial` is the new object, and the
    // one just shown is left to the network.
    RequestInterstitial();
}

void AdMob::DestroyInterstitial() {
    if (!interstitial) return;
    // After ShowInterstitial this is the advert requested for next time, not the one on screen.
    interstitial->Destroy();
    interstitial.reset();
}

bool AdMob::IsRewardedAdReady() {
    if (rewardBasedVideo && rewardBasedVideo->IsLoaded()) return true;
    RequestRewardBasedVideo();
    return false;
}

void AdMob::ShowRewardedVideo() {
    if (Offline()) return;
    if (IsRewardedAdReady()) {
        // Unlike the interstitial, no follow-up is requested here; a later readiness check asks
        // for one when nothing is loaded.
        rewardBasedVideo->Show();
        return;
    }
    RequestRewardBasedVideo();
}

void AdMob::HandleAdLoaded() {
    Debug::Log("HandleAdLoaded event received.");
    BannerReady = true;
}

void AdMob::HandleAdFailedToLoad(const std::string& message) {
    // A failure is only logged: nothing retries, and BannerReady keeps its value.
    Debug::Log("HandleFailedToReceiveAd event received with message: " + message);
}

void AdMob::HandleAdOpened() {
    Debug::Log("HandleAdOpened event received");
}

void AdMob::HandleAdClosed() {
    Debug::Log("HandleAdClosed event received");
}

void AdMob::HandleAdLeftApplication() {
    Debug::Log("HandleAdLeftApplication event received");
}

void AdMob::HandleInterstitialLoaded() {
    Debug::Log("HandleInterstitialLoaded event received.");
}

void AdMob::HandleInterstitialFailedToLoad(const std::string& message) {
    Debug::Log("HandleInterstitialFailedToLoad event received with message: " + message);
}

void AdMob::HandleInterstitialOpened() {
    Debug::Log("HandleInterstitialOpened event received");
}

void AdMob::HandleInterstitialClosed() {
    Debug::Log("HandleInterstitialClosed event received");
}

void AdMob::HandleInterstitialLeftApplication() {
    Debug::Log("HandleInterstitialLeftApplication event received");
}

void AdMob::HandleRewardBasedVideoLoaded() {
    Debug::Log("HandleRewardBasedVideoLoaded event received");
}

void AdMob::HandleRewardBasedVideoFailedToLoad(const std::string& message) {
    Debug::Log("HandleRewardBasedVideoFailedToLoad event received with message: " + message);
}

void AdMob::HandleRewardBasedVideoOpened() {
    Debug::Log("HandleRewardBasedVideoOpened event received");
}

void AdMob::HandleRewardBasedVideoStarted() {
    Debug::Log("HandleRewardBasedVideoStarted event received");
}

void AdMob::HandleRewardBasedVideoClosed() {
    // Closing pays nothing; coins come only from the rewarded event, so a video closed without
    // that event leaves the balance alone.
    Debug::Log("HandleRewardBasedVideoClosed event received");
}

void AdMob::HandleRewardBasedVideoRewarded(const AdReward& reward) {
    Debug::Log("HandleRewardBasedVideoRewarded event received for " + AmountText(reward.amount) + " " +
               reward.type);
    // A balance near the top of the integer range stays at the top rather than wrapping negative.
    const int coins = Settings().GetInt(save::kCoin);
    const int paid = coins > std::numeric_limits<int>::max() - kRewardCoins ? std::numeric_limits<int>::max()
                                                                            : coins + kRewardCoins;
    SettingsBatch paying(Settings());
    Settings().SetInt(save::kCoin, paid);
    if (onCoinsPaid) onCoinsPaid(GetEngine(), paid - coins);
}

void AdMob::HandleRewardBasedVideoLeftApplication() {
    Debug::Log("HandleRewardBasedVideoLeftApplication event received");
}

}  // namespace velmora
