// Reading the screen as text, and pressing buttons by name.
#include "app/render/screen_dump.h"

#include <algorithm>
#include <sstream>

#include "platform/core/log.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/input_field.h"
#include "platform/ui/text.h"

namespace velmora::app {
namespace {

// Turns the live UI into text and presses buttons in it. DumpScreen orders the canvases and hands
// each one's object to DumpObject, which writes to one shared stream and walks depth-first, a
// parent's lines before its children's. An inactive object ends its whole branch, while a disabled
// component loses only its own line. PressButton does its own search over the buttons and ignores
// canvas order.
void DumpObject(const GameObject& o, std::ostringstream& out) {
    if (!o.activeInHierarchy()) return;
    for (const auto& c : o.components()) {
        if (!c->enabled()) continue;
        if (const auto* t = dynamic_cast<const Text*>(c.get()); t && !t->text.empty()) {
            out << "text \"" << t->text << "\"\n";
        } else if (const auto* b = dynamic_cast<const Button*>(c.get())) {
            out << "button " << (b->IsInteractable() ? "" : "(disabled) ") << o.name << "\n";
        } else if (const auto* f = dynamic_cast<const InputField*>(c.get())) {
            out << "input " << (f->IsInteractable() ? "" : "(locked) ") << o.name << " \"" << f->text
                << "\"\n";
        }
    }
    for (const Transform* child : o.transform.children()) DumpObject(child->gameObject(), out);
}

}  // namespace

std::string DumpScreen(const Engine& engine) {
    std::vector<Canvas*> canvases = engine.FindObjectsOfType<Canvas>();
    // Stable, so canvases with equal sortOrder stay in the order the engine listed them.
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortOrder < b->sortOrder; });
    std::ostringstream out;
    for (const Canvas* canvas : canvases) DumpObject(canvas->gameObject(), out);
    return out.str();
}

bool PressButton(Engine& engine, std::string_view name) {
    for (Button* b : engine.FindObjectsOfType<Button>()) {
        // A locked button does not end the search: with two of the same name, the first one
        // locked, the second is pressed.
        if (b->gameObject().name != name || !b->IsInteractable()) continue;
        b->Press();
        return true;
    }
    Debug::LogWarning("No button '" + std::string(name) + "' on the screen to press");
    return false;
}

}  // namespace velmora::app
