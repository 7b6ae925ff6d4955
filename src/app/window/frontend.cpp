// The window, its OpenGL context and the translation of SDL's events into the front end's input.
#include "app/window/frontend.h"

#include <SDL2/SDL.h>

#include <cctype>
#include <chrono>
#include <cstdlib>

#include <stb_image_write.h>

#include "app/render/gl.h"
#include "app/window/screen_facts.h"
#include "platform/core/config.h"
#include "platform/core/log.h"
#include "platform/core/save_keys.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace velmora::app {
namespace {

using Clock = std::chrono::steady_clock;

// The video and GL drivers keep a few allocations for the life of the process, and are unloaded
// before the leak checker runs, so that it cannot tell them from ours: in sanitizer builds what
// they allocate while setting up is left out of the leak report.
class DriverAllocations {
  public:
    DriverAllocations() { Ignore(true); }
    ~DriverAllocations() { Ignore(false); }
    DriverAllocations(const DriverAllocations&) = delete;
    DriverAllocations& operator=(const DriverAllocations&) = delete;

  private:
    static void Ignore(bool ignore) {
#if defined(__SANITIZE_ADDRESS__)
        if (ignore)
            __lsan_disable();
        else
            __lsan_enable();
#else
        (void)ignore;
#endif
    }
};

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The keys the game reads by code.
std::optional<KeyCode> GameKey(SDL_Scancode code) {
    switch (code) {
        case SDL_SCANCODE_RETURN:
            return KeyCode::Return;
        case SDL_SCANCODE_SPACE:
            return KeyCode::Space;
        case SDL_SCANCODE_LSHIFT:
            return KeyCode::LeftShift;
        case SDL_SCANCODE_LCTRL:
            return KeyCode::LeftControl;
        case SDL_SCANCODE_C:
            return KeyCode::C;
        case SDL_SCANCODE_Z:
            return KeyCode::Z;
        case SDL_SCANCODE_E:
            return KeyCode::E;
        case SDL_SCANCODE_R:
            return KeyCode::R;
        case SDL_SCANCODE_F:
            return KeyCode::F;
        case SDL_SCANCODE_G:
            return KeyCode::G;
        case SDL_SCANCODE_Q:
            return KeyCode::Q;
        case SDL_SCANCODE_TAB:
            return KeyCode::Tab;
        case SDL_SCANCODE_1:
            return KeyCode::Alpha1;
        case SDL_SCANCODE_2:
            return KeyCode::Alpha2;
        case SDL_SCANCODE_3:
            return KeyCode::Alpha3;
        case SDL_SCANCODE_4:
            return KeyCode::Alpha4;
        default:
            return std::nullopt;
    }
}

// The move keys: WASD and the arrows, as left, right, back, forward.
int MoveKey(SDL_Scancode code) {
    switch (code) {
        case SDL_SCANCODE_A:
        case SDL_SCANCODE_LEFT:
            return 0;
        case SDL_SCANCODE_D:
        case SDL_SCANCODE_RIGHT:
            return 1;
        case SDL_SCANCODE_S:
        case SDL_SCANCODE_DOWN:
            return 2;
        case SDL_SCANCODE_W:
        case SDL_SCANCODE_UP:
            return 3;
        default:
            return -1;
    }
}

}  // namespace

std::unique_ptr<Frontend> Frontend::Open(Engine& engine, const FrontendOptions& options, std::string* error) {
    auto fail = [&](std::string what) -> std::unique_ptr<Frontend> {
        if (error) *error = std::move(what);
        return nullptr;
    };
    const DriverAllocations drivers;
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");  // a finger is a finger, not also a mouse
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // Without a Wayland session, X11 when there is a display and SDL's offscreen driver (the same
    // pictures, no server) when there is none; SDL_VIDEODRIVER still decides when it is set.
    if (!std::getenv("SDL_VIDEODRIVER") && !std::getenv("WAYLAND_DISPLAY"))
        SDL_SetHint(SDL_HINT_VIDEODRIVER, std::getenv("DISPLAY") ? "x11,offscreen" : "offscreen");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail(std::string("no video: ") + SDL_GetError());

    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                        options.gles ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, options.gles ? 0 : 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_Window* window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                          SDL_WINDOWPOS_CENTERED, options.width, options.height, flags);
    if (!window) {
        const std::string why = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return fail("no window: " + why);
    }
    SDL_SetWindowMinimumSize(window, 320, 180);
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        const std::string why = SDL_GetError();
        SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return fail(
            std::string(options.gles ? "no OpenGL ES 3.0 context: " : "no OpenGL 3.3 core context: ") + why);
    }
    SDL_GL_SetSwapInterval(0);  // the frame loop keeps the pace

    std::unique_ptr<Frontend> frontend(new Frontend(engine, window, context));
    // Gamepads are welcome but not needed: each one plugged in (or there at start) is announced
    // by an event, and opened then.
    frontend->padsOn_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    if (!frontend->padsOn_) Debug::LogWarning(std::string("No gamepads: ") + SDL_GetError());
    frontend->options_ = options;
    std::string why;
    auto fonts = Fonts::Load(engine.Get<Config>(), &why);
    if (!fonts) return fail("no font: " + why);
    frontend->renderer_ = std::make_unique<GlRenderer>();
    if (!frontend->renderer_->Init(&why)) return fail(why);
    frontend->ui_ = std::make_unique<FrontendUi>(engine, std::move(fonts));
    if (options.openLinks) {
        engine.application.urlOpener = [](const std::string& url) {
            if (IsOpenableLink(url))
                SDL_OpenURL(url.c_str());
            else
                Debug::LogWarning("Not opening a link that is not a web or store link: " + url);
        };
    }
    SDL_StopTextInput();
    // The version names the API too: "4.5 (Core Profile) Mesa ..." or "OpenGL ES 3.2 Mesa ...".
    Debug::Log(std::string("Front end: ") + SDL_GetCurrentVideoDriver() + ", " +
               reinterpret_cast<const char*>(glGetString(GL_RENDERER)) + ", context " +
               reinterpret_cast<const char*>(glGetString(GL_VERSION)) + ", GLSL " +
               reinterpret_cast<const char*>(glGetString(GL_SHADING_LANGUAGE_VERSION)));
    return frontend;
}

Frontend::Frontend(Engine& engine, SDL_Window* window, void* context)
    : engine_(engine), window_(window), context_(context) {}

Frontend::~Frontend() {
    const DriverAllocations drivers;
    if (mouseCaptured_) SDL_SetRelativeMouseMode(SDL_FALSE);
    if (textInputOn_) SDL_StopTextInput();
    SDL_GL_MakeCurrent(window_, context_);
    ui_.reset();
    renderer_.reset();  // its GL objects go while the context is still there
    SDL_GL_DeleteContext(context_);
    SDL_DestroyWindow(window_);
    for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad);
    if (padsOn_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

glm::ivec2 Frontend::DrawableSize() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return {std::max(w, 1), std::max(h, 1)};
}

Vec2 Frontend::CanvasToWindow(Vec2 canvas) const {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    const glm::ivec2 fb = DrawableSize();
    const CanvasView view = CanvasView::Fit(fb.x, fb.y);
    return view.ToPixels(canvas) * Vec2{static_cast<float>(ww) / static_cast<float>(fb.x),
                                        static_cast<float>(wh) / static_cast<float>(fb.y)};
}

Vec2 Frontend::WindowToCanvas(Vec2 window) const {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    const glm::ivec2 fb = DrawableSize();
    const CanvasView view = CanvasView::Fit(fb.x, fb.y);
    return view.ToCanvas(window * Vec2{static_cast<float>(fb.x) / static_cast<float>(std::max(ww, 1)),
                                       static_cast<float>(fb.y) / static_cast<float>(std::max(wh, 1))});
}

void Frontend::SetMouseCaptured(bool captured) {
    if (captured == mouseCaptured_) return;
    if (captured) {
        // Without relative mode (SDL's offscreen driver) the window still holds the pointer and
        // the motion events still carry their relative moves.
        if (SDL_SetRelativeMouseMode(SDL_TRUE) != 0) SDL_SetWindowGrab(window_, SDL_TRUE);
        if (!engine_.settings().GetInt(save::kMouseHintSeen))
            engine_.settings().SetInt(save::kMouseHintSeen, 1);
    } else {
        SDL_SetRelativeMouseMode(SDL_FALSE);
        SDL_SetWindowGrab(window_, SDL_FALSE);
    }
    mouseCaptured_ = captured;
    ui_->controls().Hold("Fire", kMouseSource, false);
    ui_->controls().Hold("Aim", kMouseSource, false);
}

void Frontend::UpdateKeyMove() {
    const float x = (moveKeys_[1] ? 1.0f : 0.0f) - (moveKeys_[0] ? 1.0f : 0.0f);
    const float y = (moveKeys_[3] ? 1.0f : 0.0f) - (moveKeys_[2] ? 1.0f : 0.0f);
    // The keys, or else the gamepad's left stick.
    ui_->controls().SetKeyMove(x != 0 || y != 0 ? Vec2{x, y} : PadMove());
}

void Frontend::KeyEvent(const SDL_Event& event, bool down) {
    const SDL_Scancode code = event.key.keysym.scancode;
    ControlFeed& controls = ui_->controls();
    if (ui_->FocusedField()) {
        // Typing goes to the field, not to the game.
        if (!down) return;
        if (code == SDL_SCANCODE_BACKSPACE) ui_->Backspace();
        if (code == SDL_SCANCODE_RETURN || code == SDL_SCANCODE_KP_ENTER || code == SDL_SCANCODE_ESCAPE) {
            escapeTaken_ = code == SDL_SCANCODE_ESCAPE;
            ui_->Submit();
        }
        if (code == SDL_SCANCODE_V && (event.key.keysym.mod & KMOD_CTRL) && SDL_HasClipboardText()) {
            char* pasted = SDL_GetClipboardText();
            ui_->TypeText(pasted);
            SDL_free(pasted);
        }
        return;
    }
    if (event.key.repeat) return;
    if (code == SDL_SCANCODE_ESCAPE || code == SDL_SCANCODE_BACKSPACE) {
        // Escape first closes what the front end shows, then pauses a running mission (and
        // resumes a paused one); what is left of it, and Backspace always, is the back key.
        if (down) {
            const bool escape = code == SDL_SCANCODE_ESCAPE;
            // A pause takes the mouse from the view as any panel does, and resume gives it back.
            escapeTaken_ = escape && (ui_->Back() || TogglePause());
            if (escape && !escapeTaken_) {
                SetMouseCaptured(false);
                recapture_ = false;
            }
            if (!escapeTaken_) controls.HoldKey(KeyCode::Escape, true);
        } else {
            if (!escapeTaken_) controls.HoldKey(KeyCode::Escape, false);
            escapeTaken_ = false;
        }
        return;
    }
    ui_->NoteInput(InputKind::Desktop);
    if (const int move = MoveKey(code); move >= 0) {
        moveKeys_[move] = down;
        UpdateKeyMove();
        return;
    }
    if (code == SDL_SCANCODE_P) {
        if (down) TogglePause();
        return;
    }
    if (code == SDL_SCANCODE_H) {
        if (down) TapWidget(kHealthKitWidget);
        return;
    }
    if (auto key = GameKey(code)) controls.HoldKey(*key, down);
}

bool Frontend::TogglePause() {
    return TapWidget(kPauseWidget) || TapWidget(kResumeWidget);
}

bool Frontend::LookAreaReachable() const {
    if (!ui_->TouchControlsShown()) return false;
    const PointerRouter& router = ui_->router();
    const HitRegion* look = router.Find(kLookArea);
    const HitRegion* top = look ? router.TopmostAt(look->rect.center()) : nullptr;
    return top && top->key == look->key;
}

void Frontend::FollowPanels() {
    // A panel, dialog or advert over the view takes the mouse back for its buttons; the view gets
    // it again once it is uncovered (resume, the advert closed).
    const bool reachable = LookAreaReachable();
    // A new scene (restart, home) starts with the pointer free until the player clicks the view.
    if (engine_.activeScene().name != capturedScene_) recapture_ = false;
    if (mouseCaptured_ && !reachable) {
        SetMouseCaptured(false);
        recapture_ = true;
    } else if (!mouseCaptured_ && recapture_ && reachable) {
        SetMouseCaptured(true);
        recapture_ = false;
    }
    if (mouseCaptured_) capturedScene_ = engine_.activeScene().name;
    ui_->SetMouseHint(reachable && !mouseCaptured_ && !engine_.settings().GetInt(save::kMouseHintSeen));
}

void Frontend::HandleEvent(const SDL_Event& e) {
    PointerRouter& router = ui_->router();
    ControlFeed& controls = ui_->controls();
    switch (e.type) {
        case SDL_QUIT:
            closeRequested_ = true;
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) closeRequested_ = true;
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                router.CancelAll();
                fingers_.clear();
                controls.ReleaseAll();
                for (bool& k : moveKeys_) k = false;
                SetMouseCaptured(false);
                recapture_ = false;
            }
            if (e.window.event == SDL_WINDOWEVENT_LEAVE) router.SetHover(std::nullopt);
            break;
        case SDL_MOUSEMOTION: {
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            if (mouseCaptured_) {
                ui_->NoteInput(InputKind::Desktop);
                controls.AddLook(Vec2{static_cast<float>(e.motion.xrel), static_cast<float>(-e.motion.yrel)} *
                                 kMouseLookPerPixel);
                break;
            }
            const Vec2 p = WindowToCanvas({static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)});
            router.SetHover(p);
            router.Move(kMousePointer, p);
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID) break;
            const bool down = e.type == SDL_MOUSEBUTTONDOWN;
            ui_->NoteInput(InputKind::Desktop);
            if (mouseCaptured_) {
                if (e.button.button == SDL_BUTTON_LEFT) controls.Hold("Fire", kMouseSource, down);
                if (e.button.button == SDL_BUTTON_RIGHT) controls.Hold("Aim", kMouseSource, down);
                break;
            }
            if (e.button.button != SDL_BUTTON_LEFT) break;
            const Vec2 p = WindowToCanvas({static_cast<float>(e.button.x), static_cast<float>(e.button.y)});
            if (down) {
                // A click on the look area takes the mouse for looking; Escape gives it back.
                const HitRegion* top = router.TopmostAt(p);
                if (top && top->name == kLookArea) {
                    SetMouseCaptured(true);
                    if (mouseCaptured_) break;
                }
                router.Down(kMousePointer, p);
            } else {
                router.Up(kMousePointer, p);
            }
            break;
        }
        case SDL_MOUSEWHEEL:
            controls.AddScroll(0.1f *
                               (e.wheel.preciseY != 0 ? e.wheel.preciseY : static_cast<float>(e.wheel.y)));
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            int ww = 0, wh = 0;
            SDL_GetWindowSize(window_, &ww, &wh);
            const Vec2 p =
                WindowToCanvas({e.tfinger.x * static_cast<float>(ww), e.tfinger.y * static_cast<float>(wh)});
            // Finger ids are only unique per touch device: each finger on the screen gets a number
            // of its own for as long as it stays down.
            const auto id = std::make_pair(static_cast<int64_t>(e.tfinger.touchId),
                                           static_cast<int64_t>(e.tfinger.fingerId));
            auto it = fingers_.find(id);
            if (e.type == SDL_FINGERDOWN && it == fingers_.end())
                it = fingers_.emplace(id, nextFinger_++).first;
            if (it == fingers_.end()) break;
            const int64_t pointer = it->second;
            ui_->NoteInput(InputKind::Touch);
            if (e.type == SDL_FINGERDOWN) router.Down(pointer, p);
            if (e.type == SDL_FINGERMOTION) router.Move(pointer, p);
            if (e.type == SDL_FINGERUP) {
                router.Up(pointer, p);
                fingers_.erase(it);
            }
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            KeyEvent(e, e.type == SDL_KEYDOWN);
            break;
        case SDL_CONTROLLERDEVICEADDED:
        case SDL_CONTROLLERDEVICEREMOVED:
        case SDL_CONTROLLERAXISMOTION:
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            GamepadEvent(e);
            break;
        case SDL_TEXTINPUT:
            if (ui_->FocusedField()) ui_->TypeText(e.text.text);
            break;
        default:
            break;
    }
}

void Frontend::PollEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) HandleEvent(e);
}

void Frontend::SyncTextInput() {
    const bool want = ui_->FocusedField() != nullptr;
    if (want == textInputOn_) return;
    if (want)
        SDL_StartTextInput();
    else
        SDL_StopTextInput();
    textInputOn_ = want;
}

void Frontend::Frame(float dt, FrameImage* capture) {
    PadLook(dt);
    ui_->BeforeFrame();
    const auto start = Clock::now();
    engine_.Frame(dt);
    times_.gameMs = MsSince(start);
    Draw(capture);
    FollowPanels();
}

float Frontend::PixelsPerMm() const {
    const glm::ivec2 fb = DrawableSize();
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    const float pixelsPerPoint = static_cast<float>(fb.x) / static_cast<float>(std::max(ww, 1));
    // The player's own figure first, then the one the window was opened with.
    const float given = ui_->settings().screenDpi > 0 ? ui_->settings().screenDpi : options_.dpi;
    if (given > 0) return given * pixelsPerPoint / 25.4f;
    // A touch screen's display knows its density; a desktop window (or a virtual display) is
    // taken as a phone's screen, so that the controls look as they will on one.
    if (const float ddpi = TouchScreenDpi(window_); ddpi > 0) return ddpi * pixelsPerPoint / 25.4f;
    return 0;
}

void Frontend::Draw(FrameImage* capture) {
    const glm::ivec2 size = DrawableSize();
    ui_->SetScreen(PixelsPerMm(), options_.safeArea);
    ui_->SetTouchScreen(TouchScreenPresent());
    auto start = Clock::now();
    GlyphAtlas& atlas = ui_->fonts().atlas;
    list_.Clear();
    ui_->Layout(size.x, size.y, list_);
    if (atlas.overflowed()) {
        // Text of many sizes (a resized window) filled the atlas: start it afresh and lay out again.
        atlas.Reset();
        list_.Clear();
        ui_->Layout(size.x, size.y, list_);
    }
    times_.layoutMs = MsSince(start);
    start = Clock::now();
    const DriverAllocations drivers;  // llvmpipe compiles its drawing code on first use
    std::function<void()> world;
    if (worldView) world = [&] { worldView(size.x, size.y); };
    renderer_->Render(list_, atlas, size.x, size.y, Color{0, 0, 0, 1}, world);
    if (capture) *capture = renderer_->ReadPixels(size.x, size.y);
    glFinish();
    times_.renderMs = MsSince(start);
    start = Clock::now();
    SDL_GL_SwapWindow(window_);
    times_.swapMs = MsSince(start);
    SyncTextInput();
}

bool Frontend::TapWidget(std::string_view name) {
    return ui_->TapWidget(name).empty();
}

bool IsOpenableLink(std::string_view url) {
    const size_t colon = url.find(':');
    if (colon == std::string_view::npos) return false;
    std::string scheme(url.substr(0, colon));
    for (char& ch : scheme) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    const bool web =
        (scheme == "http" || scheme == "https") && url.substr(colon, 3) == "://" && url.size() > colon + 3;
    const bool market = scheme == "market" && url.size() > colon + 1;
    // Blanks and control characters have no place in a link handed to the desktop.
    for (char ch : url)
        if (static_cast<unsigned char>(ch) <= ' ') return false;
    return web || market;
}

bool SavePng(const FrameImage& image, const std::filesystem::path& file, std::string* error) {
    std::vector<uint8_t> rgb(static_cast<size_t>(image.width) * image.height * 3);
    for (size_t i = 0, n = static_cast<size_t>(image.width) * image.height; i < n; ++i)
        for (size_t c = 0; c < 3; ++c) rgb[i * 3 + c] = image.rgba[i * 4 + c];
    if (file.has_parent_path()) {
        std::error_code ec;
        std::filesystem::create_directories(file.parent_path(), ec);
    }
    if (!stbi_write_png(file.string().c_str(), image.width, image.height, 3, rgb.data(), image.width * 3)) {
        if (error) *error = "cannot write " + file.string();
        return false;
    }
    return true;
}

}  // namespace velmora::app
