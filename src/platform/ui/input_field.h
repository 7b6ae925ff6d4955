// A one-line text input: what the player types, with listeners told of every change and of the end.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/event.h"
#include "selectable.h"

namespace velmora {

// Game code reads and writes `text` directly (no listener runs then); the player's typing goes
// through Focus, Type, Backspace and EndEdit, as the front end (or a test) delivers it.
class InputField final : public Selectable {
  public:
    std::string text;
    std::string placeholder;  // shown greyed while `text` is empty
    int characterLimit = 0;   // characters (not bytes) the player may type; 0 for no limit
    Event<std::string> onValueChanged;
    Event<std::string> onEndEdit;

    bool isFocused() const { return focused_; }

    // A tap on the field starts editing; ignored unless IsInteractable().
    bool Focus();
    // Appends UTF-8 text up to the character limit; focuses first. Ignored unless IsInteractable().
    bool Type(std::string_view typed);
    // Removes the last character. Ignored unless focused and IsInteractable().
    bool Backspace();
    // Return, or a tap elsewhere: ends editing and calls onEndEdit with the text; nothing when
    // the field was not being edited.
    void EndEdit();

    // A field that is switched off stops being edited, without an end-of-edit call.
    void OnDisable() override { focused_ = false; }

  private:
    bool focused_ = false;
};

}  // namespace velmora
