// What the platform services put over the game: the full-screen advert (closed by the player; a
// rewarded video counts down and then finishes), banner strips, the games-services screen and
// notification toasts.
#pragma once

#include <deque>
#include <string>
#include <string_view>

#include "app/ui/ui_painter.h"
#include "platform/core/engine.h"
#include "platform/sdk/ads_local_network.h"
#include "platform/ui/canvas.h"

namespace velmora::app {

// What the games screen calls a leaderboard: the game's own boards by name, any other by its id.
std::string LeaderboardTitle(std::string_view leaderboardId);

class ServiceOverlays {
  public:
    static constexpr double kVideoSeconds = 5;    // real time a rewarded video plays
    static constexpr double kToastSeconds = 4.5;  // real time a toast stays, fading included
    static constexpr double kToastSlideSeconds = 0.3;
    static constexpr double kToastFadeSeconds = 0.6;
    static constexpr size_t kToastsShown = 3;
    static constexpr float kPixelsPerDp = 2;  // a phone in landscape is about 360 dp high

    // Before each frame: takes delivered notifications as toasts, drops toasts that are done,
    // and finishes a rewarded video that has played to its end.
    void Update(Engine& engine);

    void PaintBanners(UiPainter& painter, Engine& engine);
    // Where a banner lies on a canvas of `canvas` units.
    static PixelRect BannerRect(const ShownBanner& banner, Vec2 canvas);
    // The strips along the top and the bottom of the canvas that the visible banners take.
    static SafeArea BannerStrips(Engine& engine, Vec2 canvas);
    // True when a full-screen overlay (advert, games screen) is up.
    bool PaintGamesScreen(UiPainter& painter, Engine& engine);
    bool PaintAdvert(UiPainter& painter, Engine& engine);
    void PaintToasts(UiPainter& painter, double now);

    // The back key: closes the advert or the games screen; false when neither is up.
    bool Back(Engine& engine);

    struct Toast {
        std::string title;
        std::string message;
        double shownAt = 0;  // realtimeSinceStartup
    };
    const std::deque<Toast>& toasts() const { return toasts_; }

  private:
    std::deque<Toast> toasts_;
};

}  // namespace velmora::app
