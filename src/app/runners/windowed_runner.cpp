// The windowed frame loop.
#include "app/runners/windowed_runner.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "app/audio/sdl_mixer_backend.h"
#include "app/bot/bot.h"
#include "app/render/screen_dump.h"
#include "app/runners/frame_loop.h"
#include "app/window/frontend.h"
#include "app/window/headless_screen.h"
#include "app/world/view.h"
#include "platform/core/log.h"
#include "scenes/scenes.h"

namespace velmora::app {
namespace {

constexpr int kFramesAfterPress = 30;  // frames for what a tap starts to show
constexpr const char* kMenuMusic = "music_menu";
constexpr const char* kFightMusic = "music_fight";

struct Totals {
    int64_t frames = 0;
    double frameMs = 0, layoutMs = 0, renderMs = 0, gameMs = 0, worstMs = 0;
    std::vector<float> samples;  // each frame's time, for the percentiles
};

// The frame time that `share` of the frames stay within (0.95: the 95th percentile).
double Percentile(std::vector<float> samples, double share) {
    if (samples.empty()) return 0;
    const size_t at =
        std::min(samples.size() - 1, static_cast<size_t>(share * static_cast<double>(samples.size())));
    std::nth_element(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(at), samples.end());
    return samples[at];
}

// Frame times are kept per scene, in the order the scenes were first seen.
struct SceneTotals {
    std::string scene;
    Totals totals;
};

// The window's game, one frame per Step: its state lives here, on the heap, so that a platform
// whose frames are the page's animation frames can hold it between them.
class WindowedGame final : public FrameLoop {
  public:
    WindowedGame(GameHost& host, const Options& options, std::unique_ptr<Frontend> frontend)
        : host_(host),
          engine_(host.engine()),
          options_(options),
          frontend_(std::move(frontend)),
          ui_(frontend_->ui()) {}

    void Begin() {
        std::string error;
        // The world under the heads-up display; without it the game still plays, on the UI alone.
        world_ = std::make_unique<WorldView>(engine_);
        if (world_->Init(&error)) {
            frontend_->worldView = [this](int width, int height) {
                world_->SetQuality(ui_.settings().quality);
                world_->Draw(width, height);
            };
        } else {
            Debug::LogWarning("No world view (" + error + "); the game shows its panels only");
            world_.reset();
        }
        // The bot plays in the window as it does headless: through the buttons and the controls.
        if (options_.bot) {
            bot_ = std::make_unique<Bot>(engine_, BotOptionsFrom(options_), &frontend_->ui());
            bot_->onMissionFinished = [this](const MissionResult& result) {
                std::cout << result.Json() << std::endl;
                ++missionsReported_;
            };
        }
        if (PlayerVolumeBackend* volume = host_.playerVolume()) {
            volume->SetPlayerVolume(ui_.settings().soundVolume);
            ui_.onSoundVolume = [volume](float v) { volume->SetPlayerVolume(v); };
            mixer_ = dynamic_cast<SdlMixerBackend*>(&volume->inner());
        }
        if (mixer_) {
            mixer_->SetMusicVolume(ui_.settings().musicVolume);
            ui_.onMusicVolume = [this](float v) { mixer_->SetMusicVolume(v); };
        }
        host_.Boot();
        previous_ = Clock::now();
    }

    bool Step() override {
        if (engine_.application.QuitRequested() || FrameLimitReached()) return false;
        const auto start = Clock::now();
        frontend_->PollEvents();
        if (frontend_->CloseRequested()) {
            engine_.application.Quit();
            return false;
        }
        // A finished bot leaves its last screen (the mission's end panel) as the last frame.
        if (bot_ && bot_->Finished()) return false;
        if (bot_) bot_->Think();
        if (nextPress_ < options_.actions.size()) {
            if (framesToNextPress_ < 0 && engine_.activeScene().name == scenes::kMainMenuScene)
                framesToNextPress_ = 1;
            if (framesToNextPress_ == 0) {
                // Each press waits for its widget as a player does, then ends the run if it never comes.
                const ScreenAction& action = options_.actions[nextPress_];
                const std::string why = TryScreenAction(ui_, action);
                if (why.empty()) {
                    if (action.backKey) backKeyFrames_ = kBackKeyFrames;
                    ++nextPress_;
                    waitedForPress_ = 0;
                    framesToNextPress_ = kFramesAfterPress;
                } else if (waitedForPress_ >= kPressPatienceSeconds) {
                    std::cout << NotPressableLine(action, why) << "\n";
                    notPressable_ = true;
                    return false;
                }
            }
            if (framesToNextPress_ > 0) --framesToNextPress_;
        }
        // A player's game runs on the wall clock. The bot's steps one frame of the frame-rate cap
        // at a time, as it does headless: the same seed plays the same game on a slow machine
        // (in slow motion) as on a fast one, and its screenshots show the same moments.
        const float wallDt = std::chrono::duration<float>(start - previous_).count();
        float dt = wallDt;
        if (bot_ || engine_.time.frameCount == 0)
            dt = 1.0f / static_cast<float>(std::max(ui_.settings().frameRateCap, 1));
        previous_ = start;
        const std::string scene = engine_.activeScene().name;
        // The fight's loop in missions, the calm one everywhere else, crossfading between them.
        if (mixer_) {
            mixer_->PlayMusic(scene == scenes::kGameplayScene ? kFightMusic : kMenuMusic);
            mixer_->UpdateMusic(wallDt);
        }
        frontend_->Frame(dt, options_.screenshot ? &last_ : nullptr);
        if (framesToNextPress_ == 0) waitedForPress_ += dt;
        if (backKeyFrames_ > 0 && --backKeyFrames_ == 0) ui_.controls().HoldKey(KeyCode::Escape, false);

        const FrameTimes& t = frontend_->times();
        const double frameMs = t.gameMs + t.layoutMs + t.renderMs;
        if (stats_.empty() || stats_.back().scene != scene) stats_.push_back({scene, {}});
        Totals& totals = stats_.back().totals;
        ++totals.frames;
        totals.frameMs += frameMs;
        totals.layoutMs += t.layoutMs;
        totals.renderMs += t.renderMs;
        totals.gameMs += t.gameMs;
        totals.worstMs = std::max(totals.worstMs, frameMs);
        totals.samples.push_back(static_cast<float>(frameMs));

        // The cap: what is left of the frame's share of a second is waited away by the loop.
        const auto budget = std::chrono::duration<double>(1.0 / std::max(ui_.settings().frameRateCap, 1));
        due_ = start + std::chrono::duration_cast<Clock::duration>(budget);
        return true;
    }

    Clock::time_point NextFrameDue() const override { return due_; }

    int Finish() override {
        std::string error;
        int code = notPressable_ ? 3 : 0;
        if (bot_ && bot_->Finished() && missionsReported_ == 0) code = 1;  // it found no mission to play
        if (options_.screenshot) {
            if (last_.width == 0 || !SavePng(last_, *options_.screenshot, &error)) {
                std::cerr << "velmora: no screenshot written: "
                          << (last_.width == 0 ? "no frame was drawn" : error) << "\n";
                code = 1;
            } else {
                // What the picture shows, as text, for the checks made on screenshots.
                std::cout << "velmora: screen in " << *options_.screenshot << ":\n" << DumpScreen(engine_);
            }
        }
        std::cout << "velmora: scene " << engine_.activeScene().name << " after " << engine_.time.frameCount
                  << " frames\n";
        if (options_.frameStats) {
            const glm::ivec2 size = frontend_->DrawableSize();
            for (const SceneTotals& s : stats_) {
                const Totals& totals = s.totals;
                const double n = static_cast<double>(totals.frames);
                std::printf(
                    "velmora: %s: %lld frames at %dx%d; mean %.2f ms (game %.2f, layout %.2f, draw %.2f), "
                    "p95 %.2f ms, worst %.2f ms, %.1f fps uncapped; cap %d fps\n",
                    s.scene.c_str(), static_cast<long long>(totals.frames), size.x, size.y,
                    totals.frameMs / n, totals.gameMs / n, totals.layoutMs / n, totals.renderMs / n,
                    Percentile(totals.samples, 0.95), totals.worstMs,
                    totals.frameMs > 0 ? 1000.0 * n / totals.frameMs : 0.0, ui_.settings().frameRateCap);
            }
        }
        std::fflush(stdout);
        frontend_->worldView = nullptr;
        world_.reset();  // its GL objects go while the window's context is still there
        return code;
    }

  private:
    bool FrameLimitReached() const { return options_.frames && engine_.time.frameCount >= *options_.frames; }

    GameHost& host_;
    Engine& engine_;
    const Options options_;
    std::unique_ptr<Frontend> frontend_;
    FrontendUi& ui_;
    std::unique_ptr<WorldView> world_;
    std::unique_ptr<Bot> bot_;
    int missionsReported_ = 0;
    SdlMixerBackend* mixer_ = nullptr;
    size_t nextPress_ = 0;
    int framesToNextPress_ = -1;  // counting down once the main menu is up
    int backKeyFrames_ = 0;       // frames the back key is still held
    float waitedForPress_ = 0;    // seconds of frames the next press has waited for its widget
    bool notPressable_ = false;
    FrameImage last_;
    std::vector<SceneTotals> stats_;
    Clock::time_point previous_;
    Clock::time_point due_;
};

}  // namespace

std::optional<int> RunWindowed(GameHost& host, const Options& options) {
    FrontendOptions frontendOptions;
    frontendOptions.width = options.windowWidth;
    frontendOptions.height = options.windowHeight;
    frontendOptions.fullscreen = options.fullscreen;
    frontendOptions.gles = options.gles;
    frontendOptions.dpi = options.dpi;
    frontendOptions.safeArea = {
        static_cast<float>(options.safeArea[0]), static_cast<float>(options.safeArea[1]),
        static_cast<float>(options.safeArea[2]), static_cast<float>(options.safeArea[3])};
    frontendOptions.openLinks = true;
    std::string error;
    std::unique_ptr<Frontend> frontend = Frontend::Open(host.engine(), frontendOptions, &error);
    if (!frontend) {
        Debug::LogWarning("No window could be opened (" + error + ")");
        return std::nullopt;
    }
    auto game = std::make_unique<WindowedGame>(host, options, std::move(frontend));
    game->Begin();
    return RunFrames(std::move(game));
}

}  // namespace velmora::app
