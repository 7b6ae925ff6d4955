// The timed loading scene that opens the game and leads into the main menu.
#include "menus/loading_screen.h"
#include "platform/ui/canvas.h"
#include "scenes/scene_builder.h"
#include "scenes/scenes.h"
#include "services/ad_mob.h"

namespace velmora::scenes {

// Builds the opening scene in one pass from scenes/loading.json: a canvas with the title, a
// progress bar and a percentage text, then a LoadingScreen component that is handed the bar, the
// text, the duration and the scene to go to. Last comes a separate AdMob object, set from the same
// file. Nothing is timed here; this only wires the parts.
void BuildLoadingScene(Engine& engine) {
    const nlohmann::json data = LoadAsset("scenes/loading.json");

    GameObject* canvas = engine.CreateObject("Canvas");
    canvas->layer = 5;
    canvas->AddComponent<Canvas>();
    AddImage(UiObject(engine, canvas, "Background", {0.5f, 0.5f}, {0, 0}, {1280, 720}),
             Color{0.06f, 0.07f, 0.09f, 1});
    AddText(UiObject(engine, canvas, "Title", {0.5f, 0.38f}, {0, 0}, {900, 120}), "VELMORA", 96,
            Color{0.95f, 0.78f, 0.25f, 1});

    GameObject* barBack = UiObject(engine, canvas, "SliderBack", {0.5f, 0.62f}, {0, 0}, {720, 28});
    AddImage(barBack, Color{0.2f, 0.2f, 0.22f, 1});
    // Same size as its parent and centred on it, so a full bar covers the grey back exactly.
    GameObject* bar = UiObject(engine, barBack, "Slider", {0.5f, 0.5f}, {0, 0}, {720, 28});
    Image* fill = AddImage(bar, Color{0.95f, 0.78f, 0.25f, 1});
    fill->filled = true;
    // Starts empty, to match the "0 %" text below.
    fill->SetFillAmount(0);
    Text* percent =
        AddText(UiObject(engine, canvas, "LoadingText", {0.5f, 0.68f}, {0, 0}, {300, 40}), "0 %", 28);

    auto* screen = canvas->AddComponent<LoadingScreen>();
    screen->LoadingText = percent;
    screen->SliderImg = fill;
    // A missing key gives 3.0, but a key holding a non-number makes value() throw.
    screen->maxtime = data.value("maxtime", 3.0f);
    screen->LoadingSceneName = data.value("next", std::string(kMainMenuScene));

    // The advert wrapper starts here and stays for the whole run.
    const nlohmann::json ads = data.value("adverts", nlohmann::json::object());
    auto* adMob = engine.CreateObject("AdMob")->AddComponent<AdMob>();
    adMob->appId = ads.value("appId", "");
    adMob->bannerID = ads.value("bannerID", "");
    adMob->interstitialID = ads.value("interstitialID", "");
    adMob->rewardedVideoAdId = ads.value("rewardedVideoAdId", "");
    // The match is exact and case-sensitive: "Top" gives Top, while "top" or a missing key gives
    // Bottom.
    adMob->bannerPosition = ads.value("bannerPosition", "Bottom") == "Top" ? AdMob::BannerPosition::Top
                                                                           : AdMob::BannerPosition::Bottom;
    adMob->bannerSize = ads.value("bannerSize", "Banner") == "SmartBanner" ? AdMob::BannerSize::SmartBanner
                                                                           : AdMob::BannerSize::Banner;
}

}  // namespace velmora::scenes
