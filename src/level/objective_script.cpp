// The mission briefing.
#include "level/objective_script.h"

#include "platform/core/engine.h"
#include "platform/core/save_keys.h"

namespace velmora {

// Picks the stored mission's briefing and types it onto a text widget one letter at a time. Awake
// puts the text on the widget, Start takes it from there as the message and empties the widget,
// and the TypeText coroutine refills it, so Awake has to run first.
std::optional<std::string> objectiveScript::BriefingOf(int mission) {
    switch (mission) {
        case 1:
        case 8:
        case 10:
            return "ZOMBIES ATTACKED THE CITY AND THEY ARE HARMING THE INNOCENT PEOPLE, KILL THEM ALL BEFORE "
                   "THEY HURT PEOPLE";
        case 2:
            return "They robbed a bank and now they are planning to deliver all the money to their Boss. "
                   "Find, and kill "
                   "them before they leave the city.";
        case 3:
            return "Their boss is about to takeoff on his helicopter, kill him before he escapes.";
        case 4:
            return "Criminals are going to kidnap a little girl, go the crime spot and save the girl from "
                   "kidnappers.";
        case 5:
            return "Criminals are standing outside the bank and planning to robbed this bank, use your super "
                   "power and "
                   "save the bank from robbery.";
        case 6:
            return "They robbed the bank and now they are ready to escape by their car. Stop and fight with "
                   "them to get "
                   "money back from them.";
        case 7:
            return "Fortunately a citizen stopped their way, now go to that place and save the citizen.";
        case 9:
            return "They got fear and now they are planning to escape from the city.";
        // No value, unlike an empty string, tells Awake to leave the widget's text alone.
        default:
            return std::nullopt;
    }
}

void objectiveScript::Awake() {
    a = Settings().GetInt(save::kLevels);
    if (auto briefing = BriefingOf(a)) textComp->text = *briefing;
}

void objectiveScript::Start() {
    objectivePanel->SetActive(true);
    typingSound->SetActive(true);
    i = 0;
    // The copy has to come before the clear, which would otherwise leave nothing to type.
    message = textComp->text;
    textComp->text.clear();
    letterCount = static_cast<int>(message.size());
    StartCoroutine(TypeText());
}

Routine objectiveScript::TypeText() {
    // The loop runs over its own copy, so a change to message during a wait cannot invalidate it.
    for (char letter : std::string(message)) {
        textComp->text += letter;
        ++i;
        // The test is met one letter early: for mission 9's 64 characters at i = 63, with the
        // final full stop still to come.
        if (i == letterCount - 1) {
            typingSound->SetActive(false);
            ok->interactable = true;
        }
        co_await WaitForSeconds{letterPause};
    }
}

void objectiveScript::okButton() {
    typingSound->SetActive(false);
}

}  // namespace velmora
