// Drawing the services' overlays and turning the player's taps on them into the services' calls.
#include "app/ui/service_overlays.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <variant>

#include "platform/sdk/ads_local_network.h"
#include "platform/sdk/games_services_local.h"
#include "platform/sdk/local_notifications.h"
#include "services/gpgs_ids.h"

namespace velmora::app {
namespace {

// A square button with a cross, for closing what covers the game.
void CloseButton(UiPainter& painter, const PixelRect& drawn, const std::string& name,
                 std::function<void()> onTap) {
    const PixelRect r = painter.view().Tappable(drawn);
    const uint64_t key = KeyOf(name);
    painter.AddRegion({r, key, name, TapHandler(std::move(onTap))});
    painter.ButtonFace(r, Color{0.2f, 0.21f, 0.25f, 0.95f}, key, true);
    const Vec2 c = r.center();
    const float s = std::min(r.size.x, r.size.y) * 0.2f;
    const CanvasView& v = painter.view();
    const float width = std::max(2.0f, 4.0f * v.scale);
    painter.list().StrokePolyline({v.ToPixels(c + Vec2{-s, -s}), v.ToPixels(c + Vec2{s, s})}, false, width,
                                  Color{1, 1, 1, 1});
    painter.list().StrokePolyline({v.ToPixels(c + Vec2{s, -s}), v.ToPixels(c + Vec2{-s, s})}, false, width,
                                  Color{1, 1, 1, 1});
}

void TextButton(UiPainter& painter, const PixelRect& drawn, const std::string& name, const std::string& label,
                Color color, std::function<void()> onTap) {
    const PixelRect r = painter.view().Tappable(drawn);
    const uint64_t key = KeyOf(name);
    painter.AddRegion({r, key, name, TapHandler(std::move(onTap))});
    painter.ButtonFace(r, color, key, true);
    painter.PlainText(label, r, static_cast<int>(std::min(r.size.y * 0.42f, 28.0f)), Color{1, 1, 1, 1},
                      TextAlignment::MiddleCenter, name, true, false);
}

// A full-screen shade that takes every tap that misses what lies on it.
void Shade(UiPainter& painter, const std::string& name, float alpha) {
    const PixelRect whole = painter.view().Whole();
    // A region without a handler still stops the pointer. Regions are kept from the bottom up, so
    // the shade must be added before the buttons that lie on it.
    painter.AddRegion({whole, KeyOf(name), name, nullptr});
    painter.Rect(whole, Color{0, 0, 0, alpha});
}

}  // namespace

std::string LeaderboardTitle(std::string_view leaderboardId) {
    if (leaderboardId == GPGSIds::leaderboard_highcash()) return "Top earners";
    if (leaderboardId == GPGSIds::leaderboard_newhs()) return "High scores";
    // An unknown board shows its id, so the heading is not left blank.
    return std::string(leaderboardId);
}

// Turns delivered notifications into toasts, drops the old ones and ends a rewarded video that has
// run its time. Toasts are stamped with the engine's real time, so PaintToasts must be given the
// same clock.
void ServiceOverlays::Update(Engine& engine) {
    const double now = engine.time.realtimeSinceStartup;
    if (auto* center = engine.Get<LocalNotificationCenter>()) {
        // A toast's time starts when it is picked up here, not when it was delivered. Appending
        // keeps the queue in order of age, so the expiry loop need only look at the front.
        for (DeliveredNotification& n : center->TakeDelivered())
            toasts_.push_back({n.params.title, n.params.message, now});
    }
    while (!toasts_.empty() && now - toasts_.front().shownAt >= kToastSeconds) toasts_.pop_front();
    // Only the newest few are on screen; the older ones give way at once.
    while (toasts_.size() > kToastsShown) toasts_.pop_front();

    if (auto* ads = engine.Get<LocalAdNetwork>()) {
        const auto overlay = ads->CurrentOverlay();
        // Only a rewarded video ends by itself, at the first update once kVideoSeconds have
        // passed; another kind of advert stays until it is closed.
        if (overlay && overlay->kind == AdKind::RewardedVideo && now - overlay->shownAt >= kVideoSeconds)
            ads->FinishShownVideo();
    }
}

// Closes one layer a call, the advert before the games screen, and returns false when neither is
// up so that the caller can act on the press itself.
bool ServiceOverlays::Back(Engine& engine) {
    // While an advert is up its answer is final: the games screen is left alone even if the advert
    // does not close.
    if (auto* ads = engine.Get<LocalAdNetwork>(); ads && ads->CurrentOverlay()) return ads->CloseShownAd();
    if (auto* games = engine.Get<LocalGamesServices>(); games && games->CurrentScreen()) {
        games->CloseScreen();
        return true;
    }
    return false;
}

// Banner sizes come in dp and are turned into canvas units. If kPixelsPerDp were 2, a 320 by 50
// banner would be 640 by 100, and at the bottom of a 1280 by 720 canvas it would start at (320,
// 620).
PixelRect ServiceOverlays::BannerRect(const ShownBanner& banner, Vec2 canvas) {
    const Vec2 size = banner.size.fullWidth ? Vec2{canvas.x, 32 * kPixelsPerDp}
                                            : Vec2{static_cast<float>(banner.size.width),
                                                   static_cast<float>(banner.size.height)} *
                                                  kPixelsPerDp;
    // Starts at the top and centred, so each case changes only what differs from that.
    Vec2 at{(canvas.x - size.x) / 2, 0};
    switch (banner.position) {
        case AdPosition::Top:
            break;
        case AdPosition::Bottom:
            at.y = canvas.y - size.y;
            break;
        case AdPosition::TopLeft:
            at.x = 0;
            break;
        case AdPosition::TopRight:
            at.x = canvas.x - size.x;
            break;
        case AdPosition::BottomLeft:
            at = {0, canvas.y - size.y};
            break;
        case AdPosition::BottomRight:
            at = canvas - size;
            break;
        case AdPosition::Center:
            at = (canvas - size) / 2.0f;
            break;
    }
    return {at, size};
}

// Works out how much of the top and bottom edges the visible banners take up, using the same
// BannerRect that PaintBanners draws with, so the two agree.
SafeArea ServiceOverlays::BannerStrips(Engine& engine, Vec2 canvas) {
    SafeArea strips;
    auto* ads = engine.Get<LocalAdNetwork>();
    if (!ads) return strips;
    for (const ShownBanner& banner : ads->VisibleBanners()) {
        const PixelRect r = BannerRect(banner, canvas);
        // Only a banner touching an edge reserves a strip: one 100 high at the bottom of a 720
        // canvas gives 720 - 620 = 100. Several at one edge reserve the tallest, not the sum, a
        // corner banner counts as a whole strip, and one in the centre normally reserves nothing.
        if (r.min.y <= 0)
            strips.top = std::max(strips.top, r.max().y);
        else if (r.max().y >= canvas.y)
            strips.bottom = std::max(strips.bottom, canvas.y - r.min.y);
    }
    return strips;
}

void ServiceOverlays::PaintBanners(UiPainter& painter, Engine& engine) {
    auto* ads = engine.Get<LocalAdNetwork>();
    if (!ads) return;
    const Vec2 canvas = painter.view().size;
    for (const ShownBanner& banner : ads->VisibleBanners()) {
        const PixelRect r = BannerRect(banner, canvas);
        const Vec2 size = r.size;
        // The handler keeps the service's pointer beyond this call, so the service must outlive
        // the regions and any press on them. Banners share one key, and the click does not say
        // which was tapped.
        painter.AddRegion({r, KeyOf("Banner"), "Banner", TapHandler([ads] { ads->ClickBanner(); })});
        painter.Rect(r, Color{0.93f, 0.93f, 0.95f, 1});
        painter.Rect({{r.min.x, r.min.y}, {r.size.x, 3}}, theme::kGold);
        // 30 high and centred: 35 units down on a banner 100 high. It ends 56 units in, which
        // leaves a gap of 14 before the text at 70.
        const PixelRect badge{r.min + Vec2{12, (size.y - 30) / 2}, {44, 30}};
        painter.RoundRect(badge, 6, theme::kGold, theme::kGoldDeep);
        painter.PlainText("Ad", badge, 18, theme::kInk, TextAlignment::MiddleCenter, "Banner", true, false);
        painter.PlainText("Sponsored - " + banner.unitId, {r.min + Vec2{70, 0}, {size.x - 80, size.y}}, 20,
                          theme::kInk, TextAlignment::MiddleLeft, "Banner", false, false);
    }
}

// Returns true only when a screen was drawn, so the caller can tell whether the game is covered.
bool ServiceOverlays::PaintGamesScreen(UiPainter& painter, Engine& engine) {
    auto* games = engine.Get<LocalGamesServices>();
    if (!games || !games->CurrentScreen()) return false;
    Shade(painter, "GamesShade", 0.7f);
    // Centres the frame in the 1280 by 720 reference area: (1280 - 720) / 2 = 280 and (720 - 580)
    // / 2 = 70.
    const PixelRect frame{painter.view().Centred() + Vec2{280, 70}, {720, 580}};
    painter.DialogFrame(frame, theme::kPanel);
    const auto close = [games] { games->CloseScreen(); };
    // Both kinds of screen are reduced to pairs of strings, so the drawing below need not know
    // which one is open.
    std::vector<std::pair<std::string, std::string>> rows;  // left and right columns
    std::string title, subtitle;
    if (const auto* board = std::get_if<LeaderboardScreen>(&*games->CurrentScreen())) {
        title = "LEADERBOARD";
        subtitle = LeaderboardTitle(board->leaderboardId);
        for (const LeaderboardRow& row : board->rows)
            rows.emplace_back(std::to_string(row.rank) + ".  " + row.playerName, std::to_string(row.score));
        if (rows.empty()) rows.emplace_back("No scores yet", "");
    } else if (const auto* list = std::get_if<AchievementsScreen>(&*games->CurrentScreen())) {
        title = "ACHIEVEMENTS";
        for (const AchievementInfo& a : list->achievements) rows.emplace_back(a.name, "");
        if (rows.empty()) rows.emplace_back("No achievements yet", "");
    }
    painter.PlainText(title, {frame.min + Vec2{0, 24}, {frame.size.x, 50}}, 38, theme::kGold,
                      TextAlignment::MiddleCenter, "GamesTitle", true, false);
    painter.PlainText(subtitle, {frame.min + Vec2{0, 74}, {frame.size.x, 26}}, 16, theme::kMuted,
                      TextAlignment::MiddleCenter, "GamesSubtitle", false, false);
    painter.PushClip({frame.min + Vec2{30, 110}, {frame.size.x - 60, 380}});
    // Ten rows 38 apart fill the clip's 380 units: the last runs from 454 to 488 and the clip ends
    // at 490. Further rows are not shown.
    for (size_t i = 0; i < rows.size() && i < 10; ++i) {
        const PixelRect row{frame.min + Vec2{40, 112 + 38.0f * static_cast<float>(i)},
                            {frame.size.x - 80, 34}};
        if (i % 2 == 0) painter.RoundRect(row, 6, Color{1, 1, 1, 0.05f}, Color{1, 1, 1, 0.05f});
        painter.PlainText(rows[i].first, {row.min + Vec2{14, 0}, {row.size.x - 28, row.size.y}}, 22,
                          Color{1, 1, 1, 1}, TextAlignment::MiddleLeft, "GamesRow", false, false);
        // Uses the same box as the name but aligned right, so a long name can run under the score.
        painter.PlainText(rows[i].second, {row.min + Vec2{14, 0}, {row.size.x - 28, row.size.y}}, 22,
                          theme::kGold, TextAlignment::MiddleRight, "GamesRow", true, false);
    }
    // The close button starts 496 units down the frame, below the clip, and would be cut away if
    // this came later.
    painter.PopClip();
    TextButton(painter, {{frame.center().x - 120, frame.max().y - 84}, {240, 60}}, "GamesClose", "CLOSE",
               theme::kRed, close);
    return true;
}

// Draws the advert now up over a shade that blocks the game, and returns false when there is none.
// It only shows a video's progress; Update is what finishes it.
bool ServiceOverlays::PaintAdvert(UiPainter& painter, Engine& engine) {
    auto* ads = engine.Get<LocalAdNetwork>();
    if (!ads) return false;
    const auto overlay = ads->CurrentOverlay();
    if (!overlay) return false;
    Shade(painter, "AdShade", 0.92f);
    const bool video = overlay->kind == AdKind::RewardedVideo;
    const PixelRect card{painter.view().Centred() + Vec2{190, 80}, {900, 560}};
    painter.DialogFrame(card, Color{0.07f, 0.08f, 0.1f, 1});
    const PixelRect screen{card.min + Vec2{30, 70}, {card.size.x - 60, 330}};
    painter.PushClip(screen);
    painter.CityBackdrop(screen, Color{1, 1, 1, 1});
    painter.PopClip();
    painter.PlainText(video ? "REWARDED VIDEO" : "ADVERTISEMENT", {card.min + Vec2{30, 18}, {500, 40}}, 24,
                      theme::kGold, TextAlignment::MiddleLeft, "AdKind", true, false);
    painter.PlainText("Sponsored - " + overlay->unitId,
                      {screen.min + Vec2{0, screen.size.y - 70}, {screen.size.x, 60}}, 30, Color{1, 1, 1, 1},
                      TextAlignment::MiddleCenter, "AdText", true, false);
    const double now = engine.time.realtimeSinceStartup;
    if (video) {
        // Clamped because a frame may be painted after the time is up but before Update ends the
        // video; the bar then stays full and the countdown stops at 0.
        const double played = std::clamp(now - overlay->shownAt, 0.0, kVideoSeconds);
        const PixelRect bar{{screen.min.x, screen.max().y + 20}, {screen.size.x, 14}};
        painter.RoundRect(bar, 7, Color{0.05f, 0.05f, 0.07f, 1}, Color{0.16f, 0.17f, 0.2f, 1});
        painter.FilledBar(bar, theme::kGold, static_cast<float>(played / kVideoSeconds), 0);
        // Rounded up, so 3.8 s left reads 4, and 0 appears only once the video has played in full.
        const int left = static_cast<int>(std::ceil(kVideoSeconds - played));
        painter.PlainText("Reward in " + std::to_string(left) + " s",
                          {{card.min.x, bar.max().y + 14}, {card.size.x, 40}}, 26, Color{1, 1, 1, 1},
                          TextAlignment::MiddleCenter, "AdCountdown", true, false);
        painter.PlainText("Closing early gives no reward",
                          {{card.min.x, bar.max().y + 54}, {card.size.x, 30}}, 18, theme::kMuted,
                          TextAlignment::MiddleCenter, "AdHint", false, false);
    } else {
        // Takes the place of the video's bar and countdown: it starts 430 units down the card,
        // where those would overlap it.
        TextButton(painter, {{card.center().x - 150, card.max().y - 130}, {300, 64}}, "AdLearnMore",
                   "LEARN MORE", theme::kRed, [ads] { ads->ClickShownAd(); });
    }
    // Offered for both kinds, so a video can be closed before it has finished. It ends 66 units
    // down the card, just above the picture at 70.
    CloseButton(painter, {{card.max().x - 76, card.min.y + 14}, {58, 52}}, "AdClose",
                [ads] { ads->CloseShownAd(); });
    return true;
}

// The newest toast is on top and older ones move down 100 units each, to 96, 196 and so on.
// Nothing here adds a tap region.
void ServiceOverlays::PaintToasts(UiPainter& painter, double now) {
    float y = 96;
    for (auto it = toasts_.rbegin(); it != toasts_.rend(); ++it) {
        const double age = now - it->shownAt;
        // Runs from 0 to 1 over the first kToastSlideSeconds, while `fade` stays at 1 until the
        // last kToastFadeSeconds and then falls to 0.
        const float slide = static_cast<float>(std::clamp(age / kToastSlideSeconds, 0.0, 1.0));
        const float fade =
            static_cast<float>(std::clamp((kToastSeconds - age) / kToastFadeSeconds, 0.0, 1.0));
        // Slows the slide toward its end: halfway through the time, 0.75 of the way is done.
        const float eased = 1 - (1 - slide) * (1 - slide);
        // Starts 20 units past the right edge of the canvas and comes to rest 450 in from it,
        // which leaves a margin of 20 beside the 430 wide toast.
        const PixelRect r{{painter.view().size.x - 450 + (1 - eased) * 470, y}, {430, 88}};
        painter.RoundRect(r, 14, Color{0.1f, 0.11f, 0.14f, 0.96f * fade},
                          Color{0.06f, 0.07f, 0.09f, 0.96f * fade});
        painter.Rect({r.min + Vec2{0, 10}, {5, r.size.y - 20}}, WithAlpha(theme::kGold, fade));
        painter.Bell({r.min + Vec2{38, r.size.y / 2}}, 16, WithAlpha(theme::kGold, fade));
        painter.PlainText(it->title, {r.min + Vec2{70, 10}, {r.size.x - 84, 30}}, 20,
                          WithAlpha(theme::kGold, fade), TextAlignment::MiddleLeft, "Toast", true, false);
        painter.PlainText(it->message, {r.min + Vec2{70, 42}, {r.size.x - 84, 36}}, 16, Color{1, 1, 1, fade},
                          TextAlignment::UpperLeft, "Toast", false, true);
        y += r.size.y + 12;
    }
}

}  // namespace velmora::app
