// Helpers shared by the scene builders.
#include "scenes/scene_builder.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "platform/ui/canvas.h"
#include "scenes/scenes.h"

namespace velmora::scenes {

// Builds the UI objects, widgets and panels that the scenes are put together from, and reads their
// JSON data. UiObject creates an object with its UiRect; AddText and AddImage then attach to an
// object that already exists. AddButton, Panel and the millimetre helpers start from such an
// object and adjust it, and AddLoadingPanel combines them and hands the parts to its loader.
// LoadAsset resolves names against AssetsDir, where a variable that is set but empty counts as
// unset and the compiled-in folder is used.
std::filesystem::path AssetsDir() {
    if (const char* dir = std::getenv("VELMORA_ASSETS_DIR"); dir && *dir) return dir;
    return VELMORA_ASSETS_DIR;
}

nlohmann::json LoadAsset(const std::string& relativePath) {
    // An absolute `relativePath` would replace the assets folder instead of being appended to it,
    // as std::filesystem joins paths.
    const auto path = AssetsDir() / relativePath;
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read asset " + path.string());
    try {
        return nlohmann::json::parse(in);
    } catch (const nlohmann::json::exception& e) {
        // Rethrown as runtime_error, so callers meet one exception type for a missing and a
        // malformed file, with the path in both messages.
        throw std::runtime_error("asset " + path.string() + " is not valid JSON: " + e.what());
    }
}

GameObject* UiObject(Engine& engine, GameObject* parent, std::string name, Vec2 anchor, Vec2 offset,
                     Vec2 size) {
    GameObject* o = engine.CreateObject(std::move(name), parent);
    o->layer = 5;  // UI
    auto* rect = o->AddComponent<UiRect>();
    rect->anchor = anchor;
    rect->offset = offset;
    rect->size = size;
    // A rectangle of the whole reference canvas covers the whole screen, whatever its shape.
    rect->stretch = size == kReferenceCanvasSize && anchor == Vec2{0.5f, 0.5f} && offset == Vec2{0, 0};
    return o;
}

Text* AddText(GameObject* object, std::string text, int fontSize, Color color, TextAlignment alignment) {
    auto* t = object->AddComponent<Text>();
    t->text = std::move(text);
    t->fontSize = fontSize;
    t->color = color;
    t->alignment = alignment;
    return t;
}

Image* AddImage(GameObject* object, Color color, std::string sprite) {
    auto* i = object->AddComponent<Image>();
    i->color = color;
    i->sprite = std::move(sprite);
    return i;
}

Button* AddButton(Engine& engine, GameObject* parent, std::string name, std::string label, Vec2 anchor,
                  Vec2 offset, Vec2 size, std::function<void()> onClick, Color background) {
    GameObject* o = UiObject(engine, parent, std::move(name), anchor, offset, size);
    AddImage(o, background);
    auto* button = o->AddComponent<Button>();
    // An empty std::function throws when it is called, so a button without an action gets no
    // listener at all.
    if (onClick) button->onClick.AddListener(std::move(onClick));
    if (!label.empty()) {
        GameObject* text = UiObject(engine, o, "Label", {0.5f, 0.5f}, {0, 0}, size);
        // UiObject sets this flag only for a rectangle of the full reference canvas, so the label
        // has to ask for it itself.
        text->GetComponent<UiRect>()->stretch = true;
        // The text takes 45% of the height, capped at 30: a height of 40 gives 18, while 80 would
        // give 36 and is held at 30. The cast drops any fraction.
        AddText(text, std::move(label), static_cast<int>(std::min(size.y * 0.45f, 30.0f)));
    }
    return button;
}

GameObject* MillimetreObject(Engine& e, GameObject* parent, const std::string& name, Vec2 anchor,
                             Vec2 offsetMm, Vec2 sizeMm) {
    GameObject* o = UiObject(e, parent, name, anchor, offsetMm, sizeMm);
    o->GetComponent<UiRect>()->millimetres = true;
    return o;
}

GameObject* MillimetreButton(Engine& e, GameObject* parent, const std::string& name, const std::string& label,
                             Vec2 anchor, Vec2 offsetMm, float sizeMm, std::function<void()> onClick,
                             Color background) {
    // AddButton takes the millimetres for canvas units when it picks the font, so a 12 mm button
    // starts with a size of 5; the label is resized below for that reason.
    Button* b =
        AddButton(e, parent, name, label, anchor, offsetMm, {sizeMm, sizeMm}, std::move(onClick), background);
    b->GetComponent<UiRect>()->millimetres = true;
    // The label in canvas units, about a third of the button's height on a phone.
    if (Text* t = b->gameObject().GetComponentInChildren<Text>())
        t->fontSize = static_cast<int>(sizeMm * kPhoneUnitsPerMm * 0.4f);
    return &b->gameObject();
}

GameObject* Panel(Engine& engine, GameObject* parent, std::string name, bool shown, Vec2 size,
                  Color background) {
    GameObject* o = UiObject(engine, parent, std::move(name), {0.5f, 0.5f}, {0, 0}, size);
    // A fully transparent background, the default, gets no Image component.
    if (background.a > 0) AddImage(o, background);
    o->SetActive(shown);
    return o;
}

AudioClipPtr Clip(std::string name, float seconds) {
    return std::make_shared<AudioClip>(AudioClip{std::move(name), seconds, {}});
}

AsynLoadingScreen* AddLoadingPanel(Engine& engine, GameObject* canvas, std::string title) {
    GameObject* loading = Panel(engine, canvas, "LoadingPanel", false, {1280, 720}, palette::kNight);
    auto* loader = loading->AddComponent<AsynLoadingScreen>();
    loader->GamePlaySceneName = kGameplayScene;
    loader->LoadingSceneMainMenu = kMainMenuScene;
    AddText(UiObject(engine, loading, "Loading", {0.5f, 0.45f}, {0, 0}, {600, 60}), std::move(title), 40,
            palette::kGold);
    // Same anchor and size as the bar created next, so this shows the part not yet filled.
    AddImage(UiObject(engine, loading, "BarBack", {0.5f, 0.6f}, {0, 0}, {720, 28}),
             Color{0.2f, 0.2f, 0.22f, 1});
    Image* bar = AddImage(UiObject(engine, loading, "Bar", {0.5f, 0.6f}, {0, 0}, {720, 28}), palette::kGold);
    bar->filled = true;
    // Starts empty, in step with the "0%" text below.
    bar->SetFillAmount(0);
    loader->LoadingImage = bar;
    loader->LoadingPercentageText =
        AddText(UiObject(engine, loading, "Percent", {0.5f, 0.66f}, {0, 0}, {200, 40}), "0%", 28);
    return loader;
}

}  // namespace velmora::scenes
