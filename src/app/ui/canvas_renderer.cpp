// Walking the canvases: images, texts, buttons, fields, sliders and toggles as the player sees them.
#include "app/ui/canvas_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "menus/gun_selection.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "platform/ui/toggle.h"

namespace velmora::app {
namespace {

// PaintCanvases sorts the canvases it is given and hands each enabled one to a CanvasWalk, which
// goes down the object tree, parents before children and siblings in order. On the way each object
// gets its screen rectangle from its parent's placement, and the selectable that owns it, then its
// enabled components go to the matching paint method. Images also lay out the region the pointer
// hits, whose handler acts on the owner, so a tap on a picture inside a button presses that
// button. The walk holds only references, so whatever a handler needs later must be captured in
// the handler itself.
constexpr std::string_view kWeaponSpritePrefix = "weapon_";
// What follows the prefix is read as a zero-based index: "stats_2" asks for the third weapon of
// the shop.
constexpr std::string_view kStatsSpritePrefix = "stats_";

// A string shorter than the prefix simply compares unequal, since substr clamps the length.
bool StartsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

class CanvasWalk {
  public:
    CanvasWalk(Engine& engine, UiPainter& painter, const CanvasHooks& hooks)
        : engine_(engine), painter_(painter), hooks_(hooks) {}

    // A canvas may sit below other UI objects, so the walk first picks up what it would have
    // inherited from them: the selectable above it and its parent's placement. A root without a
    // parent starts from a default placement.
    void Paint(GameObject& root) {
        const Transform* parent = root.transform.parent();
        Paint(root, root.GetComponentInParent<Selectable>(),
              parent ? PlacementOf(parent->gameObject()) : UiPlacement{});
    }

  private:
    // `owner`: the selectable `o` belongs to, its own or the nearest one above it; `outer`: the
    // placement of its parent.
    void Paint(GameObject& o, Selectable* owner, const UiPlacement& outer) {
        if (!o.activeInHierarchy()) return;
        const UiPlacement placed = PlaceIn(o, outer);
        PixelRect rect = ScreenRectOf(placed);
        if (auto* own = o.GetComponent<Selectable>()) {
            owner = own;
            // Its children keep their places: a label stays centred in the grown face.
            rect = painter_.view().Tappable(rect);
        }
        for (const auto& c : o.components()) {
            if (!c->enabled()) continue;
            if (auto* image = detail::ComponentAs<Image>(c.get()))
                PaintImage(o, *image, rect, owner);
            else if (auto* text = detail::ComponentAs<Text>(c.get()))
                PaintText(o, *text, rect, owner);
            else if (auto* field = detail::ComponentAs<InputField>(c.get()))
                PaintField(o, *field, rect);
            else if (auto* slider = detail::ComponentAs<Slider>(c.get()))
                PaintSlider(o, *slider, rect);
            else if (auto* toggle = detail::ComponentAs<Toggle>(c.get()))
                PaintToggle(o, *toggle, rect);
        }
        for (Transform* child : o.transform.children()) {
            GameObject& g = child->gameObject();
            if (g.GetComponent<Canvas>()) continue;  // a canvas of its own, drawn in its turn
            Paint(g, owner, placed);
        }
        if (o.name == kTouchControlsObject && hooks_.touchControls) hooks_.touchControls(painter_, o);
    }

    HitRegion RegionFor(GameObject& o, const PixelRect& rect, Selectable* owner) {
        HitRegion region;
        region.rect = rect;
        // Every image under one selectable gets the same key and name, so the parts of a widget
        // count as one control; an image without an owner is keyed by its own object.
        region.key = KeyOf(owner ? static_cast<const void*>(owner) : static_cast<const void*>(&o));
        region.name = owner ? owner->gameObject().name : o.name;
        region.interactable = owner && owner->IsInteractable();
        if (auto* button = detail::ComponentAs<Button>(owner)) {
            // The handler runs after painting, when the widget may be gone, so it holds a Ref and
            // tests it before use. The other widget kinds below do the same.
            Ref<Button> b = button;
            region.handler = TapHandler([b] {
                if (b) b->Press();
            });
        } else if (auto* field = detail::ComponentAs<InputField>(owner)) {
            Ref<InputField> f = field;
            // The hook is copied because hooks_ is only a reference to the caller's object, which
            // need not live until the tap.
            auto focused = hooks_.fieldFocused;
            region.handler = TapHandler([f, focused] {
                if (f && f->Focus() && focused) focused(*f.Get());
            });
        } else if (auto* slider = detail::ComponentAs<Slider>(owner)) {
            Ref<Slider> s = slider;
            // The rectangle is captured by value, so a drag is measured against the place where
            // the region was painted.
            region.handler = DragHandler([s, rect](float at) {
                if (s) s->Drag(UiPainter::SliderValueAt(rect, at));
            });
        } else if (auto* toggle = detail::ComponentAs<Toggle>(owner)) {
            Ref<Toggle> t = toggle;
            region.handler = TapHandler([t] {
                if (t) t->Press();
            });
        }
        return region;
    }

    void PaintImage(GameObject& o, const Image& image, const PixelRect& rect, Selectable* owner) {
        // The region is added before the sprite is looked at, because nearly all the branches
        // below return early.
        painter_.AddRegion(RegionFor(o, rect, owner));
        // The order of the tests matters: a known sprite name wins over the filled flag, and that
        // wins over a button or field on the same object. A filled image on a button is therefore
        // drawn as a bar, without a button face.
        const std::string& sprite = image.sprite;
        if (sprite == "menu_background") return painter_.CityBackdrop(rect, image.color);
        if (sprite == "dialog_shade") return PaintDialogShade(o, rect, image.color);
        if (sprite == "coin") return painter_.Coin(rect, image.color);
        if (sprite == "lock") return painter_.Padlock(rect, image.color);
        if (sprite == "crosshair") return painter_.Crosshair(rect, image.color);
        if (sprite == "hitmark") return painter_.HitMark(rect, image.color);
        if (sprite == "skull" || sprite == "skull_small" || sprite == "skull_headshot")
            return painter_.Skull(rect, image.color);
        if (sprite == "grenade") return painter_.GrenadeIcon(rect, image.color);
        if (sprite == "minimap")
            return hooks_.miniMap ? hooks_.miniMap(painter_, rect, image.color)
                                  : painter_.MiniMap(rect, image.color);
        if (sprite == "damage_flash" || sprite == "heal_flash") return painter_.EdgeGlow(rect, image.color);
        if (sprite == "damage_marker")
            return painter_.DamageMarker(rect, EulerAngles(o.transform.rotation()).z, image.color);
        if (StartsWith(sprite, kWeaponSpritePrefix))
            return painter_.Model(sprite.substr(kWeaponSpritePrefix.size()), rect, o.transform.rotation(),
                                  image.color);
        if (StartsWith(sprite, kStatsSpritePrefix) && hooks_.weapons) {
            const int index = std::atoi(sprite.c_str() + kStatsSpritePrefix.size());
            // When the index names no weapon, PaintStats draws nothing and returns false, and the
            // image goes on to the general cases below.
            if (PaintStats(o, rect, index, image.color)) return;
        }
        if (image.filled)
            return painter_.FilledBar(rect, image.color, image.fillAmount(),
                                      static_cast<int>(image.fillMethod));
        if (auto* button = o.GetComponent<Button>()) {
            painter_.ButtonFace(rect, image.color, KeyOf(static_cast<const void*>(button)),
                                button->IsInteractable());
            if (!o.GetComponentInChildren<Text>() && o.name == "Horn") painter_.Horn(rect, theme::kGold);
            return;
        }
        if (auto* field = o.GetComponent<InputField>())
            return painter_.FieldFace(rect, image.color, field->isFocused());
        painter_.Tile(rect, image.color);
    }

    // A shade over the screen with a dialog frame around what the object holds: for dialogs whose
    // children must come in a set order, so that no frame can be a child drawn before them.
    void PaintDialogShade(GameObject& o, const PixelRect& rect, Color shade) {
        painter_.Rect(rect, shade);
        // The bounds start inside out, so the first child measured replaces both corners. Only
        // active direct children with a UiRect count; grandchildren reaching beyond them do not
        // widen the frame.
        Vec2 lo{1e9f, 1e9f}, hi{-1e9f, -1e9f};
        for (Transform* child : o.transform.children()) {
            const GameObject& g = child->gameObject();
            if (!g.activeInHierarchy() || !g.GetComponent<UiRect>()) continue;
            const PixelRect r = ScreenRect(g);
            lo = glm::min(lo, r.min);
            hi = glm::max(hi, r.max());
        }
        // Still inside out means that no child was measured, so the shade stays without a frame.
        if (lo.x > hi.x) return;
        constexpr float kPadding = 36;
        // Children spanning (400, 200) to (880, 520) get a frame at (364, 164) of size 552 by 392.
        painter_.DialogFrame({lo - Vec2{kPadding, kPadding}, hi - lo + Vec2{2 * kPadding, 2 * kPadding}},
                             theme::kPanel);
    }

    void PaintText(GameObject& o, const Text& text, const PixelRect& rect, Selectable* owner) {
        if (text.text.empty()) return;
        Color color = text.color;
        // A label fades along with the disabled widget it belongs to, even when it sits several
        // levels below it.
        if (owner && !owner->IsInteractable()) color.a *= 0.6f;
        painter_.Text(text.text, rect, text.fontSize, color, text.alignment, o.name, owner != nullptr);
    }

    void PaintField(GameObject& o, const InputField& field, const PixelRect& rect) {
        // Padding and type size follow the field's height up to a limit: a height of 40 gives 12
        // and 16, a height of 60 gives 18 and 25.
        const float pad = std::min(18.0f, rect.size.y * 0.3f);
        const int size = static_cast<int>(std::clamp(rect.size.y * 0.42f, 10.0f, 26.0f));
        const PixelRect inner{rect.min + Vec2{pad, 0}, {std::max(rect.size.x - 2 * pad, 1.0f), rect.size.y}};
        // The clip reaches half the padding beyond the text on both sides, which leaves room for
        // the caret after a full line. It must be matched by the PopClip at the end, so do not
        // return in between.
        painter_.PushClip({rect.min + Vec2{pad * 0.5f, 0}, {rect.size.x - pad, rect.size.y}});
        if (field.text.empty()) {
            if (!field.placeholder.empty())
                painter_.PlainText(field.placeholder, inner, size, theme::kMuted, TextAlignment::MiddleLeft,
                                   o.name, false, false, false);
        } else {
            // The end of a long entry stays in view, where the caret is.
            const float width = painter_.TextWidth(field.text, size, false);
            const TextAlignment align =
                width > inner.size.x ? TextAlignment::MiddleRight : TextAlignment::MiddleLeft;
            painter_.PlainText(field.text, inner, size, theme::kInk, align, o.name, false, false, false);
        }
        // The caret shows for the first 0.6 of each second.
        if (field.isFocused() && std::fmod(painter_.realTime(), 1.0) < 0.6) {
            // Once the text is wider than the field it is right-aligned, so the caret is held at
            // the inner right edge.
            const float width = field.text.empty()
                                    ? 0.0f
                                    : std::min(painter_.TextWidth(field.text, size, false), inner.size.x);
            painter_.Rect({{inner.min.x + width + 2, rect.center().y - size * 0.6f}, {2.5f, size * 1.2f}},
                          theme::kGoldDeep);
        }
        painter_.PopClip();
    }

    void PaintSlider(GameObject& o, const Slider& slider, const PixelRect& rect) {
        // With an Image on the same object, PaintImage lays out the region; a second one is not
        // needed.
        if (!o.GetComponent<Image>()) painter_.AddRegion(RegionFor(o, rect, const_cast<Slider*>(&slider)));
        painter_.SliderFace(rect, slider.normalizedValue(), KeyOf(static_cast<const void*>(&slider)),
                            slider.IsInteractable());
    }

    void PaintToggle(GameObject& o, const Toggle& toggle, const PixelRect& rect) {
        if (!o.GetComponent<Image>()) painter_.AddRegion(RegionFor(o, rect, const_cast<Toggle*>(&toggle)));
        painter_.ToggleFace(rect, toggle.isOn(), KeyOf(static_cast<const void*>(&toggle)),
                            toggle.IsInteractable());
    }

    // The characteristics of the shop's weapon `index`: bars against the best of the shop.
    bool PaintStats(GameObject& o, const PixelRect& rect, int index, Color labelColor) {
        std::vector<const WeaponStats*> shop;
        if (const auto* selection = engine_.FindObjectOfType<GunSelection>(true)) {
            for (int number : selection->weaponOrder) shop.push_back(hooks_.weapons->Find(number));
        } else {
            for (const auto& w : hooks_.weapons->weapons) shop.push_back(&w);
        }
        if (index < 0 || index >= static_cast<int>(shop.size()) || !shop[static_cast<size_t>(index)])
            return false;
        struct Row {
            const char* label;
            float (*value)(const WeaponStats&);
        };
        // What a weapon does at the range the missions are fought at: what reaches a body there,
        // not what leaves the barrel (a shotgun's pellets mostly fly past it).
        static constexpr Row kRows[] = {
            {"HIT AT 15 M", [](const WeaponStats& w) { return DamagePerShotAt(w, kShopRangeMetres); }},
            {"PER SECOND AT 15 M",
             [](const WeaponStats& w) { return DamagePerSecondAt(w, kShopRangeMetres); }},
            {"RANGE", [](const WeaponStats& w) { return w.range; }},
            {"MAGAZINE", [](const WeaponStats& w) { return static_cast<float>(w.magazine); }},
        };
        const float rowHeight = rect.size.y / 4;
        for (int r = 0; r < 4; ++r) {
            float best = 0;
            for (const WeaponStats* w : shop)
                if (w) best = std::max(best, kRows[r].value(*w));
            const float share = best > 0 ? kRows[r].value(*shop[static_cast<size_t>(index)]) / best : 0;
            const float top = rect.min.y + rowHeight * static_cast<float>(r);
            painter_.PlainText(kRows[r].label, {{rect.min.x, top}, {rect.size.x, rowHeight * 0.5f}}, 15,
                               labelColor, TextAlignment::MiddleLeft, o.name, true, false);
            const PixelRect track{{rect.min.x, top + rowHeight * 0.58f},
                                  {rect.size.x, std::min(10.0f, rowHeight * 0.3f)}};
            painter_.RoundRect(track, track.size.y / 2, Color{0.05f, 0.05f, 0.07f, 0.9f},
                               Color{0.14f, 0.15f, 0.18f, 0.9f});
            painter_.FilledBar(track, theme::kGold, std::max(share, 0.04f), 0);
        }
        return true;
    }

    Engine& engine_;
    UiPainter& painter_;
    const CanvasHooks& hooks_;
};

}  // namespace

void PaintCanvases(Engine& engine, std::vector<Canvas*> canvases, UiPainter& painter,
                   const CanvasHooks& hooks) {
    // The sort works on this function's own copy of the list. It is stable, so canvases with equal
    // sortOrder keep the order in which they were given.
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortOrder < b->sortOrder; });
    CanvasWalk walk(engine, painter, hooks);
    for (Canvas* canvas : canvases) {
        if (!canvas->enabled()) continue;
        GameObject& root = canvas->gameObject();
        walk.Paint(root);
    }
}

}  // namespace velmora::app
