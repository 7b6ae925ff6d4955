// The weapon shop of the main menu and the way into a mission.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "menus/asyn_loading_screen.h"
#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/save_keys.h"
#include "platform/ui/text.h"

namespace velmora {

// The player browses the weapons one at a time, buys one with coins, chooses an owned one for the
// mission and then picks a mission, which loads through the loading screen.
class GunSelection : public Component {
  public:
    // The price tag's text, found by name under `_priceButton`.
    static constexpr const char* kPriceTextName = "Price";
    Ref<GameObject> Store;
    Ref<AsynLoadingScreen> LoadingScreen;
    Ref<GameObject> mainMenu;
    Ref<GameObject> levelSelectionPanel;
    // Shop index to the player's weapon number.
    std::array<int, 4> weaponOrder{4, 3, 6, 7};
    std::vector<Ref<GameObject>> _guns;
    std::array<std::string, 6> gunNames{"MP5", "SHOTGUN", "SNIPER", "M4", "M1911", "GRENADE"};
    std::array<std::string, 6> gunsAndPropsDescriptions{
        "Quick, Fast and Lethal.Good for close Combats.",
        "Powerfull, Lethal, High Damge To Opponent Targets.",
        "For Long Distance Targets and High Damage with Zoming Feature.",
        "Quick with more Ammo and More Weapon Range.",
        "Short Range Quick Attack on Zombies",
        "Good for Destroying multiple targets.",
    };
    std::vector<int> _pricesGUN;
    std::vector<Ref<GameObject>> _itemCharacteristics;
    Ref<GameObject> _leftButton;
    Ref<GameObject> _rightButton;
    Ref<GameObject> _notEnoughPanel;
    Ref<GameObject> _select;
    Ref<GameObject> _buy;
    Ref<GameObject> _priceButton;
    Ref<Text> _coins;
    Ref<Text> _gunNames;
    Ref<Text> _gunsAndPropsDescription;
    int _current = 0;
    int _coinsCash = 0;

    void OnEnable() override;
    void Start() override;

    void right();
    void left();
    void buy();
    void select();
    void Level_Select(int level);
    void Level_Back();
    void back();
    void exitNotEnough();
    void buttonClicked();

  private:
    // Shows the price and the buy button for a weapon not owned, the select button for one owned.
    void ApplyBuyOrSelect(int index);
    Routine ShowOwnedOnceStored(int index, uint64_t commit);
    int PriceAt(int index) const;
    static std::string GunKey(int index) { return save::Gun(index); }
};

// Turns the displayed weapon model at a fixed angular speed.
class GunRotate : public Component {
  public:
    Vec3 rotate{0, 0, 0};  // degrees per second about the model's own x, y and z axes

    void Update() override;
};

}  // namespace velmora
