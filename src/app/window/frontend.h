// The desktop front end: an SDL2 window with an OpenGL 3.3 core context, the player's events turned
// into taps, typing and controls, and each frame drawn and shown.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "app/render/draw_list.h"
#include "app/render/gl_renderer.h"
#include "app/ui/frontend_ui.h"
#include "platform/core/engine.h"

union SDL_Event;
struct SDL_Window;
struct _SDL_GameController;  // NOLINT(bugprone-reserved-identifier): SDL names the type so

namespace velmora::app {

struct FrontendOptions {
    int width = 1280;  // window size in screen points
    int height = 720;
    bool fullscreen = false;
    // OpenGL ES 3.0 instead of OpenGL 3.3 core: the phone's renderer, the same shaders and draws.
    bool gles = false;
    // Links the game opens go to the desktop's browser (off in tests: they are only recorded).
    bool openLinks = false;
    std::string title = "Velmora";
    // The screen's density in dots per inch of screen points (0: the display's, or a phone's);
    // the safe-area insets in framebuffer pixels (a notch, rounded corners).
    float dpi = 0;
    SafeArea safeArea;
};

// Times of the latest frame, in milliseconds of wall-clock time.
struct FrameTimes {
    double layoutMs = 0;  // the picture laid out
    double renderMs = 0;  // drawn by OpenGL, until the pixels are ready (glFinish)
    double gameMs = 0;    // the engine's frame
    double swapMs = 0;    // the finished picture handed to the screen (SDL_GL_SwapWindow)
    double botMs = 0;     // the bot's own thinking, when it plays: test equipment, not the game's
};

class Frontend {
  public:
    // Opens the window on SDL's video driver (x11 with a display, else offscreen); null (and
    // `error` set) when there is no video, no OpenGL 3.3 or no font.
    static std::unique_ptr<Frontend> Open(Engine& engine, const FrontendOptions& options, std::string* error);
    ~Frontend();
    Frontend(const Frontend&) = delete;
    Frontend& operator=(const Frontend&) = delete;

    // Handles every pending window event (input, focus, close).
    void PollEvents();
    void HandleEvent(const SDL_Event& event);
    // One frame: the controls go into Input, the engine runs `dt` seconds, and the picture is drawn
    // and shown. With `capture`, the frame's pixels are read back before they are shown.
    void Frame(float dt, FrameImage* capture = nullptr);
    // Draws and shows the current state without running the game.
    void Draw(FrameImage* capture = nullptr);

    // Taps the widget of that name at its centre through the player's own path, as the topmost
    // region there; false when it is not on screen, is covered or ignores taps now.
    bool TapWidget(std::string_view name);

    bool CloseRequested() const { return closeRequested_; }
    FrontendUi& ui() { return *ui_; }
    SDL_Window* window() const { return window_; }
    const FrameTimes& times() const { return times_; }
    // Window coordinates (screen points) of a point of the reference canvas, and back.
    Vec2 CanvasToWindow(Vec2 canvas) const;
    Vec2 WindowToCanvas(Vec2 window) const;
    // The framebuffer's size in pixels.
    glm::ivec2 DrawableSize() const;
    // Mouse look: a click on the view gives the mouse to the view; Escape (which pauses), focus
    // lost, or any panel, dialog or advert over the view gives it back.
    bool MouseCaptured() const { return mouseCaptured_; }
    // Framebuffer pixels per millimetre of the screen; 0 when it is to be taken as a phone's.
    float PixelsPerMm() const;

    // Where the world view plugs in: called each frame with the GL context current, after the
    // frame is cleared and before the UI is drawn over it, with the framebuffer's size.
    std::function<void(int width, int height)> worldView;

  private:
    Frontend(Engine& engine, SDL_Window* window, void* context);
    void KeyEvent(const SDL_Event& event, bool down);
    // The gamepad (frontend_gamepad.cpp).
    void GamepadEvent(const SDL_Event& event);
    void ReleasePad();
    void PadLook(float dt);
    Vec2 PadMove() const;
    void SetMouseCaptured(bool captured);
    // Pauses a running mission through its pause button, or resumes a paused one; false when
    // neither is on screen.
    bool TogglePause();
    // The view's look area is on screen and nothing lies over its middle.
    bool LookAreaReachable() const;
    // After each frame: the mouse follows what covers the view; the first-time hint.
    void FollowPanels();
    void UpdateKeyMove();
    void SyncTextInput();

    Engine& engine_;
    FrontendOptions options_;
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    std::unique_ptr<FrontendUi> ui_;
    std::unique_ptr<GlRenderer> renderer_;
    DrawList list_;
    FrameTimes times_;
    bool closeRequested_ = false;
    bool mouseCaptured_ = false;
    bool recapture_ = false;     // a panel took the mouse from the view: it goes back when uncovered
    std::string capturedScene_;  // the scene in which the view last held the mouse
    bool textInputOn_ = false;
    bool escapeTaken_ = false;  // the front end took the back key's press, so its release too
    bool moveKeys_[4] = {};     // left, right, back, forward held
    std::map<int32_t, _SDL_GameController*> pads_;  // by joystick instance id
    bool padsOn_ = false;
    Vec2 padLeft_{0, 0}, padRight_{0, 0};                     // the sticks, right and up positive
    std::map<std::pair<int64_t, int64_t>, int64_t> fingers_;  // (device, finger) -> pointer number
    int64_t nextFinger_ = 1;
};

// Widgets the desktop keys tap: the heads-up display's pause button and health kit, the pause
// panel's resume button; and the touch controls' look area.
inline constexpr std::string_view kPauseWidget = "PauseButton";
inline constexpr std::string_view kResumeWidget = "Resume";
inline constexpr std::string_view kHealthKitWidget = "HealthKit";
inline constexpr std::string_view kLookArea = "TouchLook";
// The gamepad as a holder of the controls' buttons.
inline constexpr uint64_t kPadSource = 3;

// Whether the desktop is asked to open `url`: only web links (http, https) and the store's
// market links, so that a link in the data cannot start some other handler of the desktop.
bool IsOpenableLink(std::string_view url);

// Writes the image as a PNG (RGB); false (and `error` set) when the file cannot be written.
bool SavePng(const FrameImage& image, const std::filesystem::path& file, std::string* error);

}  // namespace velmora::app
