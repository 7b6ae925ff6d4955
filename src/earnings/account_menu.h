// What the earnings account asks of the main menu. The menu fills it in on the account's components
// when it wakes, as the level sets the NPC registry's kill hook: the account sits below the menus
// and never includes them.
#pragma once

#include <functional>
#include <typeinfo>

#include "platform/core/object.h"

namespace velmora::Apis {

struct AccountMenu {
    std::function<void()> StartUpStep;
    std::function<void()> ShowEarnedPanel;
    std::function<void()> HideAlreadyPanel;
    std::function<void()> ShowEarnedPanel_UserNotLogedin;

    // Calls one of them; one the menu never set stops the operation as an empty reference does.
    static void Call(const std::function<void()>& hook) {
        if (!hook) ThrowMissingReference(typeid(AccountMenu));
        hook();
    }
};

}  // namespace velmora::Apis
