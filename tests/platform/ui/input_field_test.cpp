// Tests of input fields: the player's typing, the character limit, locking and the end of editing.
#include "platform/ui/input_field.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/engine.h"

namespace velmora {
namespace {

// Each test gets a fresh engine with one InputField, and two listeners that log what the field
// announces: changes for edits, ends for finished editing. The tests act as the player through
// Type, Backspace, Focus and EndEdit, and as game code by assigning text directly. They then
// compare the logs with the text, so a missing or extra event shows up as well as a wrong string.
class InputFieldTest : public testing::Test {
  protected:
    void SetUp() override {
        object = engine.CreateObject("EmailInput");
        field = object->AddComponent<InputField>();
        field->onValueChanged.AddListener([this](const std::string& t) { changes.push_back(t); });
        field->onEndEdit.AddListener([this](const std::string& t) { ends.push_back(t); });
    }
    Engine engine;
    GameObject* object = nullptr;
    InputField* field = nullptr;
    std::vector<std::string> changes;
    std::vector<std::string> ends;
};

TEST_F(InputFieldTest, TypingAppendsAndTellsTheWholeText) {
    // The return value says whether the keystroke was accepted.
    EXPECT_TRUE(field->Type("ab"));
    EXPECT_TRUE(field->Type("@c"));
    EXPECT_TRUE(field->Backspace());
    EXPECT_EQ(field->text, "ab@");
    EXPECT_EQ(changes, (std::vector<std::string>{"ab", "ab@c", "ab@"}));
}

TEST_F(InputFieldTest, GameCodeWritesTheTextWithoutListeners) {
    field->text = "player@example.com";
    EXPECT_TRUE(changes.empty());
    // Typing goes on from whatever the code stored, so the x lands at the end.
    EXPECT_TRUE(field->Type("x"));
    EXPECT_EQ(field->text, "player@example.comx");
}

TEST_F(InputFieldTest, ALockedFieldIgnoresThePlayer) {
    field->text = "stored@example.com";
    field->interactable = false;
    EXPECT_FALSE(field->Focus());
    EXPECT_FALSE(field->Type("zz"));
    EXPECT_FALSE(field->Backspace());
    // Focus was refused, so there is no edit to end and no listener call.
    field->EndEdit();
    EXPECT_EQ(field->text, "stored@example.com");
    EXPECT_TRUE(changes.empty());
    EXPECT_TRUE(ends.empty());
}

// The lock is checked on each keystroke, not just when editing starts.
TEST_F(InputFieldTest, LockingWhileEditingStopsTyping) {
    field->Type("a");
    field->interactable = false;
    EXPECT_FALSE(field->Type("b"));
    EXPECT_FALSE(field->Backspace());
    EXPECT_EQ(field->text, "a");
}

// Multi-byte characters count once and are removed whole.
TEST_F(InputFieldTest, CharacterLimitCountsCharactersNotBytes) {
    field->characterLimit = 3;
    // The literal is split because a hex escape takes every hex digit after it: \xAC followed by
    // ab would be read as one escape. The input is 4 characters in 7 bytes, and the limit of 3
    // drops only the b.
    field->Type(
        "\xC3\xA9\xE2\x82\xAC"
        "ab");  // é € a b
    EXPECT_EQ(field->text,
              "\xC3\xA9\xE2\x82\xAC"
              "a");
    EXPECT_FALSE(field->Type("c"));
    field->Backspace();
    // The first Backspace took the a; this one takes all three bytes of the euro sign, leaving the
    // two-byte é.
    field->Backspace();
    EXPECT_EQ(field->text, "\xC3\xA9");
}

TEST_F(InputFieldTest, EndEditTellsOnceAfterEditing) {
    field->EndEdit();
    EXPECT_TRUE(ends.empty()) << "not being edited";
    field->Type("me@x.io");
    EXPECT_TRUE(field->isFocused());
    field->EndEdit();
    field->EndEdit();
    EXPECT_EQ(ends, (std::vector<std::string>{"me@x.io"}));
    EXPECT_FALSE(field->isFocused());
}

TEST_F(InputFieldTest, SwitchingTheFieldOffEndsEditingQuietly) {
    field->Type("a");
    // Deactivation drops the focus without calling onEndEdit, and reactivation does not bring it
    // back.
    object->SetActive(false);
    object->SetActive(true);
    EXPECT_FALSE(field->isFocused());
    field->EndEdit();
    EXPECT_TRUE(ends.empty());
}

}  // namespace
}  // namespace velmora
