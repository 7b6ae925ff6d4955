// One frame of the front end's picture, in the order it is stacked, and the player's input.
#include "app/ui/frontend_ui.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "scenes/scene_builder.h"
#include "scenes/scenes.h"
#include "shooter/movement_controller.h"
#include "shooter/player_controller.h"
#include "shooter/weapon_set.h"

namespace velmora::app {
namespace {

// The main menu's button page: the gear sits beside it while it is up.
constexpr const char* kMenuPage = "Main_Menu";
constexpr Vec2 kGearCentre{62, 52};
constexpr int64_t kPadPointer = -3;       // the pointer by which the gamepad presses the focused button
constexpr float kTouchFadePerSecond = 4;  // the touch controls fade out while the desktop plays
constexpr const char* kMouseHintText = "Click to aim \u00b7 Esc to pause";
constexpr const char* kPausePanel = "PausePanel";
constexpr const char* kHud = "Hud";  // the heads-up display's pieces
constexpr const char* kHudPiecesShownInEditor[] = {"MiniMap", "Health",     "Ammo",
                                                   "Timer",   "EnemyCount", "PauseButton"};
constexpr const char* kKeyLegend = "KeyLegend";         // the pause panel's list of keys
constexpr Vec2 kPauseGearOffset{-320 + 52, -230 + 52};  // from the middle of the screen

std::optional<WeaponTable> LoadWeapons() {
    std::ifstream in(scenes::AssetsDir() / "weapons.json");
    if (!in) return std::nullopt;
    std::stringstream text;
    text << in.rdbuf();
    const std::string json = text.str();
    return ParseWeaponTable(std::string_view(json));
}

// A panel of the scene (a child of its canvas) while it is shown: cheaper than a search of the
// whole city by name, which the layout would make every frame.
const GameObject* Panel(const std::vector<Canvas*>& canvases, std::string_view name) {
    for (const Canvas* c : canvases)
        for (const Transform* child : c->gameObject().transform.children())
            if (child->gameObject().name == name && child->gameObject().activeInHierarchy() &&
                !child->gameObject().IsDestroyRequested())
                return &child->gameObject();
    return nullptr;
}

}  // namespace

FrontendUi::FrontendUi(Engine& engine, std::unique_ptr<Fonts> fonts)
    : engine_(engine),
      fonts_(std::move(fonts)),
      settings_(PlayerSettings::Load(engine.settings())),
      settingsPanel_(settings_, [this](const PlayerSettings& before) { SettingsChanged(before); }),
      layoutEditor_(settings_, [this](const PlayerSettings& before) { SettingsChanged(before); }),
      weapons_(LoadWeapons()) {
    settingsPanel_.onEditLayout = [this] { layoutEditor_.Open(); };
    router_.onAnyDown = [this](uint64_t key) {
        InputField* field = focused_.Get();
        if (field && key != KeyOf(static_cast<const void*>(field))) {
            focused_ = nullptr;
            field->EndEdit();
        }
    };
}

void FrontendUi::SettingsChanged(const PlayerSettings& before) {
    settings_.Save(engine_.settings(), &before);
    if (before.soundVolume != settings_.soundVolume && onSoundVolume) onSoundVolume(settings_.soundVolume);
    if (before.musicVolume != settings_.musicVolume && onMusicVolume) onMusicVolume(settings_.musicVolume);
}

void FrontendUi::FieldFocused(InputField& field) {
    focused_ = &field;
}

void FrontendUi::TypeText(std::string_view text) {
    if (InputField* f = focused_.Get()) f->Type(text);
}

void FrontendUi::Backspace() {
    if (InputField* f = focused_.Get()) f->Backspace();
}

void FrontendUi::Submit() {
    if (InputField* f = focused_.Get()) {
        focused_ = nullptr;
        f->EndEdit();
    }
}

bool FrontendUi::Back() {
    if (focused_) {
        Submit();
        return true;
    }
    if (services_.Back(engine_)) return true;
    if (layoutEditor_.isOpen()) {
        layoutEditor_.Close();
        return true;
    }
    if (settingsPanel_.isOpen()) {
        settingsPanel_.Close();
        return true;
    }
    return false;
}

std::string FrontendUi::WhyNotTappable(std::string_view name) const {
    const HitRegion* region = router_.Find(name);
    if (!region) return "not on the screen";
    const HitRegion* top = router_.TopmostAt(region->rect.center());
    if (top && top->key != region->key) return "covered by " + top->name;
    if (!region->interactable || !region->handler) return "not interactable";
    return {};
}

std::string FrontendUi::TapWidget(std::string_view name) {
    std::string why = WhyNotTappable(name);
    if (!why.empty()) return why;
    const Vec2 at = router_.Find(name)->rect.center();
    router_.Down(kMousePointer, at);
    router_.Up(kMousePointer, at);
    return why;
}

std::string FrontendUi::TypeInto(std::string_view name, std::string_view text) {
    std::string why = TapWidget(name);
    if (!why.empty()) return why;
    InputField* field = FocusedField();
    if (!field || field->gameObject().name != name) return "not an input field";
    TypeText(text);
    Submit();
    return why;
}

const DrawnText* FrontendUi::FindText(std::string_view visible) const {
    for (const DrawnText& t : texts_)
        if (t.text == visible) return &t;
    return nullptr;
}

bool FrontendUi::Zoomed() const {
    const PlayerController* player = player_.Get();
    return player && player->zoomed;
}

TouchState FrontendUi::PlayState() const {
    TouchState state;
    const PlayerController* player = player_.Get();
    if (!player) return state;
    state.zoomed = player->zoomed;
    if (const auto* movement = player->GetComponent<MovementController>())
        state.crouched = movement->crouched;
    if (const WeaponSet* weapons = player->weapons.Get()) state.grenades = weapons->grenades;
    return state;
}

void FrontendUi::PlaceSceneControls(const std::vector<const Button*>& sceneButtons) {
    const TouchLayout layout = TouchOverlay::LayoutFor(view_, settings_);
    const float mm = view_.unitsPerMm;
    for (const TouchButton& b : layout.buttons) {
        if (b.sceneButton.empty()) continue;
        for (const Button* button : sceneButtons) {
            if (button->gameObject().name != b.sceneButton) continue;
            auto* rect = const_cast<GameObject&>(button->gameObject()).GetComponent<UiRect>();
            if (!rect) continue;
            rect->millimetres = true;
            rect->anchor = {0, 0};
            rect->pivot = {0.5f, 0.5f};
            rect->offset = (b.centre - view_.Safe().min) / mm;
            rect->size = Vec2{2 * b.radius, 2 * b.radius} / mm;
        }
    }
}

void FrontendUi::KeepHudInsideSafeArea(const std::vector<Canvas*>& canvases) {
    // The pieces along the screen's edges (timer, mini-map, health, ammo, counters) move in from a
    // notch and a banner's strip; those in the middle (the crosshair) stay where the shots go.
    GameObject* hud = const_cast<GameObject*>(Panel(canvases, kHud));
    if (!hud) return;
    for (Transform* child : hud->transform.children())
        if (auto* rect = child->gameObject().GetComponent<UiRect>(); rect && !rect->stretch)
            rect->insideSafeArea = rect->anchor.x != 0.5f || rect->anchor.y != 0.5f;
}

void FrontendUi::FollowInputKind(const std::vector<Canvas*>& canvases) {
    if (GameObject* pause = const_cast<GameObject*>(Panel(canvases, kPausePanel)))
        for (Transform* child : pause->transform.children())
            if (child->gameObject().name == kKeyLegend)
                child->gameObject().SetActive(lastInput_ == InputKind::Desktop);
}

void FrontendUi::BeforeFrame() {
    // The game may have ended the edit or switched the field off, or focused a field itself (the
    // mailed code's, once an account is registered): typing goes where the caret is.
    if (InputField* f = focused_.Get(); f && !f->isFocused()) focused_ = nullptr;
    if (!focused_)
        for (InputField* f : engine_.FindObjectsOfType<InputField>())
            if (f->isFocused()) focused_ = f;
    services_.Update(engine_);
    // Aiming held or toggled is the player's choice; the look's sensitivity follows the zoom.
    PlayerController* player = player_.Get();
    if (!player || !player->gameObject().activeInHierarchy())
        player_ = player = engine_.FindObjectOfType<PlayerController>();
    if (player) player->holdToZoom = settings_.aimHold;
    controls_.Apply(engine_.input, settings_, Zoomed());
}

void FrontendUi::Layout(int width, int height, DrawList& list) {
    view_ = CanvasView::Fit(width, height, pixelsPerMm_, safePixels_);
    // A screen that takes touches, or whose density was given as a phone's, gets widgets a
    // fingertip hits, sized in millimetres like the fight's controls.
    if (touchScreen_ || pixelsPerMm_ > 0) view_.minTapSize = kMinTapMm * view_.unitsPerMm;
    // In a mission a banner takes its strip of the screen like a notch: the heads-up display and
    // the controls are laid out in what is left, so the banner covers none of them.
    // The strip stays reserved for the whole mission once a banner has shown: pause hides the
    // banner and resume asks for a new one, and the controls must not move under the thumbs.
    if (engine_.activeScene().name == scenes::kGameplayScene) {
        const SafeArea strips = ServiceOverlays::BannerStrips(engine_, view_.size);
        bannerStrips_.top = std::max(bannerStrips_.top, strips.top);
        bannerStrips_.bottom = std::max(bannerStrips_.bottom, strips.bottom);
        view_.safeArea.top = std::max(view_.safeArea.top, bannerStrips_.top);
        view_.safeArea.bottom = std::max(view_.safeArea.bottom, bannerStrips_.bottom);
    } else {
        bannerStrips_ = {};
    }
    // The scenes' canvases cover the whole screen, with its density and safe area.
    const std::vector<Canvas*> canvases = engine_.FindObjectsOfType<Canvas>();
    for (Canvas* c : canvases) {
        c->size = view_.size;
        c->unitsPerMm = view_.unitsPerMm;
        c->safeArea = view_.safeArea;
    }
    UiPainter painter(list, *fonts_, view_, settings_.quality, router_, engine_.time.realtimeSinceStartup);
    painter.texts().reserve(texts_.size());  // about as many as last time

    const bool touchWasShown = touchShown_;
    touchShown_ = false;
    CanvasHooks hooks;
    hooks.weapons = weapons_ ? &*weapons_ : nullptr;
    hooks.fieldFocused = [this](InputField& f) { FieldFocused(f); };
    hooks.miniMap = [this](UiPainter& p, const PixelRect& r, Color c) { miniMap_.Paint(p, engine_, r, c); };
    // The touch controls fade over a quarter of a second to a ghost of themselves while the
    // desktop's inputs play, and come back at once on a touch.
    const double now = engine_.time.realtimeSinceStartup;
    const float step =
        lastLayoutTime_ < 0 ? 0.0f : static_cast<float>(now - lastLayoutTime_) * kTouchFadePerSecond;
    lastLayoutTime_ = now;
    touchFade_ = lastInput_ == InputKind::Touch ? 1.0f : std::max(0.0f, touchFade_ - step);
    // The scene's own buttons, those on a canvas, gathered once a layout from the list of
    // buttons: a search of the whole city by name for each control was most of its cost.
    std::vector<const Button*> own;
    for (const Button* b : engine_.FindObjectsOfType<Button>())
        if (CanvasOf(b->gameObject())) own.push_back(b);
    layoutEditor_.hudPieces.clear();
    if (engine_.activeScene().name == scenes::kGameplayScene) {
        PlaceSceneControls(own);
        KeepHudInsideSafeArea(canvases);
        FollowInputKind(canvases);
        if (layoutEditor_.isOpen())
            if (const GameObject* hud = Panel(canvases, kHud))
                for (const char* piece : kHudPiecesShownInEditor)
                    for (const Transform* child : hud->transform.children())
                        if (child->gameObject().name == piece)
                            layoutEditor_.hudPieces.emplace_back(piece, ScreenRect(child->gameObject()));
    }
    hooks.touchControls = [this, &own](UiPainter& p, GameObject&) {
        touchShown_ = true;
        PlayerSettings faded = settings_;
        faded.controlOpacity *= touchFade_;
        touch_.Paint(p, faded, PlayState(), [&own](const std::string& button) {
            return std::any_of(own.begin(), own.end(),
                               [&](const Button* b) { return b->gameObject().name == button; });
        });
    };
    PaintCanvases(engine_, canvases, painter, hooks);
    if (touchWasShown && !touchShown_) {
        // The fingers on the controls are let go: a finger still down lands afresh later.
        router_.CancelWhere([](const HitRegion& r) { return r.name.rfind("Touch", 0) == 0; });
        touch_.Release();
    }

    const bool desktop = inputSeen_ ? lastInput_ == InputKind::Desktop : !touchScreen_;
    if (mouseHint_ && touchShown_ && desktop) {
        const PixelRect pill{{view_.size.x / 2 - 190, 150}, {380, 46}};
        painter.RoundRect(pill, 23, Color{0, 0, 0, 0.6f}, Color{0, 0, 0, 0.6f});
        painter.PlainText(kMouseHintText, pill, 22, Color{1, 1, 1, 1}, TextAlignment::MiddleCenter,
                          "MouseHint", true, false);
    }
    services_.PaintBanners(painter, engine_);
    // The gear belongs to the menu's button page: it goes when a dialog covers the page, that is
    // when anything but the scene's backdrop (its first picture) lies under the gear's spot.
    const std::vector<HitRegion>& scene = painter.regions();
    const HitRegion* under = nullptr;
    for (const HitRegion& r : scene)
        if (r.Contains(kGearCentre)) under = &r;
    const bool covered = settingsPanel_.isOpen() || (under && under != &scene.front());
    gearShown_ =
        !covered && engine_.activeScene().name == scenes::kMainMenuScene && Panel(canvases, kMenuPage);
    if (gearShown_) settingsPanel_.PaintGear(painter, kGearCentre);
    // In a mission the pause panel has the gear too, in its dialog's top left corner.
    if (!settingsPanel_.isOpen() && engine_.activeScene().name == scenes::kGameplayScene &&
        Panel(canvases, kPausePanel)) {
        gearShown_ = true;
        settingsPanel_.PaintGear(painter, view_.size * 0.5f + kPauseGearOffset);
    }
    settingsPanel_.Paint(painter);
    layoutEditor_.Paint(painter);
    services_.PaintGamesScreen(painter, engine_);
    services_.PaintAdvert(painter, engine_);
    services_.PaintToasts(painter, engine_.time.realtimeSinceStartup);

    // The gamepad's focus ring, on its button if the button is still on screen.
    bool focusShown = false;
    for (const HitRegion& r : painter.regions()) {
        if (padFocus_ == 0 || r.key != padFocus_ || !r.interactable) continue;
        const PixelRect ring{r.rect.min - Vec2{5, 5}, r.rect.size + Vec2{10, 10}};
        list.StrokeRoundRect(view_.ToPixels(ring), 12 * view_.scale, std::max(2.0f, 4 * view_.scale),
                             theme::kGold);
        focusShown = true;
    }
    if (!focusShown) padFocus_ = 0;
    texts_ = std::move(painter.texts());
    router_.SetRegions(std::move(painter.regions()));
}

}  // namespace velmora::app

namespace velmora::app {

void FrontendUi::MoveFocus(Vec2 direction) {
    // The buttons a tap would reach now: interactable, with nothing over their middle, and not
    // the touch controls (the pad has its own).
    std::vector<const HitRegion*> targets;
    for (const HitRegion& r : router_.regions()) {
        if (!r.interactable || !r.handler || r.name.rfind("Touch", 0) == 0) continue;
        const HitRegion* top = router_.TopmostAt(r.rect.center());
        if (top && top->key == r.key) targets.push_back(&r);
    }
    if (targets.empty()) return;
    const HitRegion* current = nullptr;
    for (const HitRegion* r : targets)
        if (r->key == padFocus_) current = r;
    if (!current) {
        // The first press of the d-pad lands on the button nearest the top left.
        const HitRegion* first = targets.front();
        for (const HitRegion* r : targets)
            if (r->rect.center().y + r->rect.center().x * 0.25f <
                first->rect.center().y + first->rect.center().x * 0.25f)
                first = r;
        padFocus_ = first->key;
        return;
    }
    // The nearest button whose middle lies that way, the straight ones first.
    const HitRegion* best = nullptr;
    float bestScore = 1e9f;
    for (const HitRegion* r : targets) {
        if (r == current) continue;
        const Vec2 d = r->rect.center() - current->rect.center();
        const float along = glm::dot(d, direction);
        if (along <= 1) continue;
        const float across = std::fabs(d.x * direction.y - d.y * direction.x);
        const float score = along + 2.5f * across;
        if (score < bestScore) {
            bestScore = score;
            best = r;
        }
    }
    if (best) padFocus_ = best->key;
}

std::string FrontendUi::FocusedName() const {
    for (const HitRegion& r : router_.regions())
        if (padFocus_ != 0 && r.key == padFocus_) return r.name;
    return {};
}

bool FrontendUi::PressFocus() {
    for (const HitRegion& r : router_.regions()) {
        if (r.key != padFocus_) continue;
        const Vec2 at = r.rect.center();
        const HitRegion* top = router_.TopmostAt(at);
        if (!top || top->key != r.key || !r.interactable) return false;
        router_.Down(kPadPointer, at);
        router_.Up(kPadPointer, at);
        return true;
    }
    return false;
}

}  // namespace velmora::app
