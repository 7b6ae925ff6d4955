// The weapon shop and the mission select.
#include "menus/gun_selection.h"

#include "earnings/cloud_save.h"

#include "platform/audio/audio_source.h"
#include "platform/core/data_fault.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/save_keys.h"

namespace velmora {

// Runs the shop from browsing to the start of a mission. Moving left or right changes the current
// index, swaps the model and texts shown, and lets the stored ownership decide between the price
// with a buy button and the select button. Buying stores coins and ownership; selecting stores the
// weapon number and opens the mission panel, whose choice is stored before the loading screen
// starts.
int GunSelection::PriceAt(int index) const {
    return index >= 0 && index < static_cast<int>(_pricesGUN.size()) ? _pricesGUN[static_cast<size_t>(index)]
                                                                     : 0;
}

// The balance is read again at each enabling; buy then checks and reduces this copy, not the
// stored value.
void GunSelection::OnEnable() {
    _coinsCash = Settings().GetInt(save::kCoin);
    _coins->text = " " + std::to_string(_coinsCash);
}

void GunSelection::Start() {
    Debug::Log("-->> OnStart Method of GunSelection is Called\n\n");
    _leftButton->SetActive(false);
    _rightButton->SetActive(true);
    _current = 0;
    for (auto& gun : _guns) gun->SetActive(false);
    if (!_guns.empty()) _guns.front()->SetActive(true);
    _priceButton->SetActive(false);
    _buy->SetActive(false);
    _select->SetActive(true);
    // The first weapon is stored as owned, so browsing back to it offers select and not a price.
    Settings().SetInt(GunKey(0), 1);
    Debug::Log("CurrentGunIndex-->>: 0 Price--->> 0");
}

void GunSelection::ApplyBuyOrSelect(int index) {
    const int owned = Settings().GetInt(GunKey(index));
    Debug::Log("GetIntGun_current" + std::to_string(owned));
    if (owned <= 0) {
        _priceButton->SetActive(true);
        if (auto* text = ChildComponent<Text>(*_priceButton, kPriceTextName))
            text->text = std::to_string(PriceAt(index));
        _select->SetActive(false);
        _buy->SetActive(true);
    } else {
        _priceButton->SetActive(false);
        _buy->SetActive(false);
        _select->SetActive(true);
    }
}

void GunSelection::right() {
    buttonClicked();
    _notEnoughPanel->SetActive(false);
    // The size is cast before subtracting, so an empty list gives -1 and the next test returns
    // early.
    const int last = static_cast<int>(_guns.size()) - 1;
    if (_current >= last) return;  // browsing does not wrap
    const auto at = [](int i) { return static_cast<size_t>(i); };
    _guns[at(_current)]->SetActive(false);
    // The lists beside _guns need an entry for each weapon browsed, since at() throws on a shorter
    // one.
    _itemCharacteristics.at(at(_current))->SetActive(false);
    ++_current;
    _leftButton->SetActive(true);
    _rightButton->SetActive(true);
    _guns[at(_current)]->SetActive(true);
    _itemCharacteristics.at(at(_current))->SetActive(true);
    _gunNames->text = gunNames.at(at(_current));
    _gunsAndPropsDescription->text = gunsAndPropsDescriptions.at(at(_current));
    if (_current == last) _rightButton->SetActive(false);
    ApplyBuyOrSelect(_current);
}

void GunSelection::left() {
    buttonClicked();
    _notEnoughPanel->SetActive(false);
    if (_current <= 0) return;  // the back button is hidden at the first weapon
    const auto at = [](int i) { return static_cast<size_t>(i); };
    // The index drops only after the swap: going from 2, entry 2 is hidden, entry 1 shown, and
    // _current then becomes 1.
    _guns.at(at(_current))->SetActive(false);
    _itemCharacteristics.at(at(_current))->SetActive(false);
    _guns.at(at(_current - 1))->SetActive(true);
    _itemCharacteristics.at(at(_current - 1))->SetActive(true);
    _gunNames->text = gunNames.at(at(_current - 1));
    _gunsAndPropsDescription->text = gunsAndPropsDescriptions.at(at(_current - 1));
    --_current;
    if (_current > 0) {
        _leftButton->SetActive(true);
        _rightButton->SetActive(true);
    } else {
        _leftButton->SetActive(false);
    }
    ApplyBuyOrSelect(_current);
    Debug::Log("CurrentGunIndex-->>: " + std::to_string(_current) + " Price--->> " +
               std::to_string(PriceAt(_current)));
}

void GunSelection::buy() {
    const int price = PriceAt(_current);
    if (_coinsCash < price) {
        _notEnoughPanel->SetActive(true);
        return;
    }
    _buy->SetActive(false);
    _priceButton->SetActive(false);
    _coinsCash -= price;
    _coins->text = std::to_string(_coinsCash);
    Debug::Log("The Gun Index: " + std::to_string(_current) + " Price: " + std::to_string(price) +
               "IsPurchased");
    // The coins paid and the weapon bought are stored together: a kill in between loses neither alone.
    SettingsBatch purchase(Settings());
    Settings().SetInt(save::kCoin, _coinsCash);
    Debug::Log("Now TotalCash is: " + std::to_string(Settings().GetInt(save::kCoin)));
    Settings().SetInt(GunKey(_current), 1);
    Apis::RecordCoinEvent(Settings(), {.kind = "purchase", .coins = -price, .weapon = _current});
    StartCoroutine(ShowOwnedOnceStored(_current, Settings().LastCommit()));
    if (auto* cloud = Apis::CloudSave::Find(GetEngine())) cloud->Upload();
}

// The weapon shows as owned once the purchase is on the disk, so that what a kill of the game
// keeps is what the player saw. The store commits off the frame; a fixed count of frames (rather
// than the disk's answer) keeps a seed's game the same on any disk.
Routine GunSelection::ShowOwnedOnceStored(int index, uint64_t commit) {
    for (int i = 0; i < kCommitFrames; ++i) co_await NextFrame{};
    Settings().WaitSettled(commit);
    if (_current == index) _select->SetActive(true);
}

void GunSelection::select() {
    buttonClicked();
    Debug::Log("Gun " + std::to_string(_current) + " Selected ");
    // Shop index 2 stores weapon number 6; an index beyond weaponOrder leaves the stored weapon
    // unchanged.
    if (_current >= 0 && _current < static_cast<int>(weaponOrder.size()))
        Settings().SetInt(save::kEquipeItem, weaponOrder[static_cast<size_t>(_current)]);
    Debug::Log("SelectedGun Player pref value: " + std::to_string(_current));
    levelSelectionPanel->SetActive(true);
    gameObject().SetActive(false);
}

void GunSelection::Level_Select(int level) {
    // Stored before loading begins, because objectiveScript reads this key in Awake to pick its
    // briefing.
    Settings().SetInt(save::kLevels, level);
    levelSelectionPanel->SetActive(false);
    LoadingScreen->gameObject().SetActive(true);
    LoadingScreen->GamePlay();
}

void GunSelection::Level_Back() {
    Store->SetActive(true);
    levelSelectionPanel->SetActive(false);
}

void GunSelection::back() {
    gameObject().SetActive(false);
    mainMenu->SetActive(true);
}

void GunSelection::exitNotEnough() {
    _notEnoughPanel->SetActive(false);
}

void GunSelection::buttonClicked() {
    if (auto* source = GetComponent<AudioSource>()) source->Play();
}

// Scaling by the frame time keeps the speed independent of frame rate: 90 degrees per second over
// 0.02 s turns 1.8 degrees.
void GunRotate::Update() {
    transform().Rotate(rotate * Clock().deltaTime, Space::Self);
}

}  // namespace velmora
