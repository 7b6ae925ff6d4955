// The main-menu scene: the menu, the earnings account, the weapon shop, the mission select with
// its locks, the exit and sound dialogs and the loading screen, every reference wired.
#include <memory>

#include "earnings/api_ui.h"
#include "earnings/cloud_save.h"
#include "earnings/recieve_data_api.h"
#include "earnings/send_data_api.h"
#include "level/mission_records_view.h"
#include "level/unlock.h"
#include "menus/asyn_loading_screen.h"
#include "menus/daily_reward_calendar.h"
#include "menus/daily_reward_panel.h"
#include "menus/gun_selection.h"
#include "menus/hornsound.h"
#include "menus/implementationn_script.h"
#include "menus/main_menu_controller.h"
#include "platform/audio/audio_source.h"
#include "platform/ui/canvas.h"
#include "platform/ui/input_field.h"
#include "scenes/scene_builder.h"
#include "scenes/scenes.h"
#include "services/ad_mob.h"
#include "services/leaderboard_manager.h"

namespace velmora::scenes {
namespace {

using namespace palette;

InputField* AddInput(Engine& e, GameObject* parent, std::string name, std::string placeholder, Vec2 anchor,
                     Vec2 offset = {0, 0}, Vec2 size = {520, 56}) {
    GameObject* o = UiObject(e, parent, std::move(name), anchor, offset, size);
    AddImage(o, Color{0.95f, 0.95f, 0.97f, 1});
    auto* field = o->AddComponent<InputField>();
    field->placeholder = std::move(placeholder);
    field->characterLimit = 254;
    return field;
}

// The dialog frame shared by the earnings, already-registered, exit and sound panels.
GameObject* Dialog(Engine& e, GameObject* canvas, std::string name, std::string title, Vec2 size) {
    GameObject* shade = Panel(e, canvas, std::move(name), false, {1280, 720}, Color{0, 0, 0, 0.6f});
    AddImage(UiObject(e, shade, "Frame", {0.5f, 0.5f}, {0, 0}, size), kDialog);
    AddText(UiObject(e, shade, "Title", {0.5f, 0.5f}, {0, -size.y / 2 + 40}, {size.x, 50}), std::move(title),
            34, kGold);
    return shade;
}

// A coin count in the top right corner of a page.
Text* CoinBar(Engine& e, GameObject* page, std::string name, std::string textName) {
    GameObject* bar = UiObject(e, page, std::move(name), {1.0f, 0.0f}, {-150, 40}, {240, 52});
    AddImage(bar, Color{0, 0, 0, 0.45f});
    AddImage(UiObject(e, bar, "CoinIcon", {0.0f, 0.5f}, {30, 0}, {36, 36}), kGold, "coin");
    return AddText(UiObject(e, bar, std::move(textName), {0.5f, 0.5f}, {18, 0}, {160, 44}), "0", 30);
}

// The menu's own object: the controller, its click sound and the account components.
struct MenuDirector {
    MainMenuController* menu;
    Apis::SendDataAPI* send;
    Apis::RecieveDataAPI* receive;
    Apis::CloudSave* cloud;
};

MenuDirector BuildMenuDirector(Engine& e, const nlohmann::json& data) {
    GameObject* director = e.CreateObject("MainMenuController");
    auto* menu = director->AddComponent<MainMenuController>();
    auto* click = director->AddComponent<AudioSource>();
    click->clip = Clip("click", 0.12f);
    click->playOnAwake = false;
    auto* send = director->AddComponent<Apis::SendDataAPI>();
    auto* receive = director->AddComponent<Apis::RecieveDataAPI>();
    director->AddComponent<LeaderboardManager>();
    director->AddComponent<ImplementationnScript>()->reciveDataScrpit = receive;
    // The cloud save: the account's copy kept in step, offered to a device that proves the address.
    auto* cloud = director->AddComponent<Apis::CloudSave>();
    Ref<Apis::CloudSave> cloudRef = cloud;
    receive->onConfirmed = [cloudRef] {
        if (cloudRef) cloudRef->OfferRestore();
    };
    AdMob::onCoinsPaid = [](Engine& engine, int coins) {
        Apis::RecordCoinEvent(engine.settings(), {.kind = "video", .coins = coins});
        if (auto* sync = Apis::CloudSave::Find(engine)) sync->Upload();
    };
    menu->coinstoStart = data.value("coinsToStart", 100);
    menu->AddCoinOnAwake = data.value("addCoinOnAwake", false);

    return {menu, send, receive, cloud};
}

// The daily reward: a column at the page's left edge, shown on the first menu of a day.
void BuildDailyReward(Engine& e, GameObject* page) {
    GameObject* daily = UiObject(e, page, "DailyReward", {0.0f, 0.5f}, {160, 10}, {260, 460});
    AddImage(daily, kDialog);
    AddText(UiObject(e, daily, "Title", {0.5f, 0.0f}, {0, 34}, {240, 40}), "DAILY REWARD", 26, kGold);
    auto* reward = page->AddComponent<DailyRewardPanel>();  // on the page: the panel starts hidden
    reward->panel = daily;
    for (int day = 1; day <= 7; ++day)
        reward->dayTexts.emplace_back(AddText(UiObject(e, daily, "Day" + std::to_string(day), {0.5f, 0.0f},
                                                       {0, 38.0f + 42.0f * day}, {230, 36}),
                                              "", 22, kDim));
    Ref<DailyRewardPanel> rewardRef = reward;
    reward->claimButton = AddButton(
        e, daily, "ClaimReward", "CLAIM", {0.5f, 1.0f}, {0, -44}, {200, 56},
        [rewardRef] { rewardRef->ClaimReward(); }, kPrimary);
    daily->SetActive(false);
}

// The button page, which the shop replaces; every page shows the coins once, in its own bar.
GameObject* BuildButtonPage(Engine& e, GameObject* canvas, MainMenuController& menu,
                            const nlohmann::json& data) {
    Ref<MainMenuController> m = &menu;
    GameObject* page = Panel(e, canvas, "Main_Menu", true);
    menu.Main_Menu = page;
    menu.coinsText = CoinBar(e, page, "CoinBar", "Coins");
    // The star total, under the coins.
    GameObject* starBar = UiObject(e, page, "StarBar", {1.0f, 0.0f}, {-150, 100}, {240, 52});
    AddImage(starBar, Color{0, 0, 0, 0.45f});
    starBar->AddComponent<MissionRecordsView>()->totalText =
        AddText(UiObject(e, starBar, "StarTotal", {0.5f, 0.5f}, {0, 0}, {220, 44}), "", 28, kGold);
    AddText(UiObject(e, page, "Title", {0.5f, 0.0f}, {0, 70}, {800, 90}), "VELMORA", 72, kGold);
    BuildDailyReward(e, page);
    AddButton(
        e, page, "Play", "PLAY", {0.5f, 0.5f}, {0, -40}, {320, 84}, [m] { m->Play(); }, kPrimary);
    Button* freeCoins =
        AddButton(e, page, "FreeCoins", "FREE COINS", {0.5f, 0.5f}, {-170, 70}, {300, 64}, nullptr);
    Ref<Button> freeCoinsRef = freeCoins;
    freeCoins->onClick.AddListener([m, freeCoinsRef] { m->FreeCoin(freeCoinsRef); });
    AddButton(e, page, "Leaderboard", "LEADERBOARD", {0.5f, 0.5f}, {170, 70}, {300, 64}, [m] {
        m->buttonClick();
        if (auto* board = m->GetEngine().FindObjectOfType<LeaderboardManager>()) board->showLeaderboard();
    });
    AddButton(e, page, "Sound", "SOUND", {0.5f, 0.5f}, {-255, 160}, {160, 56}, [m] { m->sOUNDpENAL(); });
    AddButton(e, page, "Rate", "RATE", {0.5f, 0.5f}, {-85, 160}, {160, 56}, [m] { m->Rate(); });
    AddButton(e, page, "More", "MORE", {0.5f, 0.5f}, {85, 160}, {160, 56}, [m] { m->More(); });
    AddButton(e, page, "Exit", "EXIT", {0.5f, 0.5f}, {255, 160}, {160, 56}, [m] { m->Exit(); });
    for (const auto& link : data.value("storeLinks", nlohmann::json::array())) {
        const std::string url = link.value("link", "");
        AddButton(e, page, link.value("button", "Link"), link.value("label", "LINK"), {0.5f, 1.0f}, {0, -40},
                  {200, 44}, [m, url] { m->MoreLink(url); });
    }
    // A horn that sounds its own clip, for the players who like pressing it.
    Button* horn = AddButton(e, page, "Horn", "", {0.0f, 1.0f}, {70, -70}, {72, 72}, nullptr);
    horn->gameObject().AddComponent<hornsound>()->Sound = Clip("horn", 1.2f);

    return page;
}

// The signed-in page, part of the button page so that the shop hides it with the rest, and what the
// signed-out look adds.
void BuildAccountLooks(Engine& e, GameObject* page, MainMenuController& menu) {
    Ref<MainMenuController> m = &menu;
    // The signed-in page, part of the button page so that the shop hides it with the rest: the
    // way to the earnings panel.
    GameObject* signedIn = Panel(e, page, "mainMenu", false, {420, 64});
    menu.mainMenu = signedIn;
    AddButton(e, signedIn, "Earnings", "MY EARNINGS", {0.5f, 0.5f}, {0, 250}, {300, 56},
              [m] { m->ShowEarnedPanel(); });

    // What the signed-out look adds: a word on the earnings account, under the title, clear of
    // the signed-in page (both show after a sign-in in the same run).
    GameObject* info = Panel(e, page, "ExitInfoPanel", false, {560, 50});
    menu.exitInfoPanel = info;
    AddText(UiObject(e, info, "Info", {0.5f, 0.5f}, {0, -175}, {560, 40}),
            "Register your e-mail to turn play time into cash", 20, kDim);
}

// The earnings panel, with the widgets of the account's panels.
struct EarningsPanel {
    Apis::APIui* ui;
    Button* already;
};

EarningsPanel BuildEarningsPanel(Engine& e, GameObject* canvas, const MenuDirector& d) {
    MainMenuController* menu = d.menu;
    Ref<MainMenuController> m = menu;
    Ref<Apis::SendDataAPI> sendRef = d.send;
    Ref<Apis::RecieveDataAPI> receiveRef = d.receive;
    GameObject* cash = Dialog(e, canvas, "CashPanel", "EARNINGS", {640, 520});
    menu->CashPanel = cash;
    auto* ui = cash->AddComponent<Apis::APIui>();
    menu->Ui = ui;
    ui->timePalyedText =
        AddText(UiObject(e, cash, "TimePlayed", {0.5f, 0.5f}, {-140, -150}, {260, 50}), "00:00:00", 34);
    ui->cashPalyedText =
        AddText(UiObject(e, cash, "Cash", {0.5f, 0.5f}, {140, -150}, {260, 50}), " 0.001$", 34, kGold);
    ui->EmailInput = AddInput(e, cash, "EmailInput", "your e-mail address", {0.5f, 0.5f});
    ui->infoText = AddText(UiObject(e, cash, "Info", {0.5f, 0.5f}, {0, -80}, {600, 40}), "", 22);
    ui->RegisterButton = AddButton(
        e, cash, "Register", "REGISTER", {0.5f, 0.5f}, {-150, 90}, {260, 60},
        [sendRef] { sendRef->Click_SignUp(); }, kPrimary);
    Button* already = AddButton(e, cash, "AlreadyRegistered", "ALREADY REGISTERED", {0.5f, 0.5f}, {150, 90},
                                {260, 60}, [m] { m->ShowAlreadyPanel(); });
    ui->CashOutButton = AddButton(
        e, cash, "CashOut", "CASH OUT", {0.5f, 0.5f}, {-150, 170}, {260, 60},
        [sendRef] { sendRef->Click_CashOut(); }, kPrimary);
    ui->logOutButton = AddButton(e, cash, "LogOut", "SIGN OUT", {0.5f, 0.5f}, {150, 170}, {260, 60},
                                 [receiveRef] { receiveRef->Click_SingnOut(); });
    // Where REGISTER stood, once an account is bound and its address not yet proved.
    ui->CodeInput = AddInput(e, cash, "CodeInput", "mailed code", {0.5f, 0.5f}, {-150, 90}, {260, 56});
    ui->CodeInput->characterLimit = 6;
    ui->CodeInput->gameObject().SetActive(false);
    ui->ConfirmButton = AddButton(
        e, cash, "Confirm", "CONFIRM", {0.5f, 0.5f}, {150, 90}, {260, 60},
        [receiveRef] { receiveRef->Click_Confirm(); }, kPrimary);
    ui->ConfirmButton->gameObject().SetActive(false);
    AddButton(e, cash, "Refresh", "REFRESH", {0.5f, 0.5f}, {-200, 235}, {180, 44},
              [receiveRef] { receiveRef->Click_SingnIn(); });
    ui->HistoryButton = AddButton(e, cash, "History", "HISTORY", {0.5f, 0.5f}, {0, 235}, {180, 44},
                                  [receiveRef] { receiveRef->Click_History(); });
    ui->HistoryButton->gameObject().SetActive(false);
    AddButton(e, cash, "CloseEarnings", "CLOSE", {0.5f, 0.5f}, {200, 235}, {180, 44},
              [m] { m->HideEarnedPanel(); });

    return {ui, already};
}

// The account's ledger: uploads, cash-outs and the time left to $10.
void BuildHistoryPanel(Engine& e, GameObject* canvas, Apis::APIui* ui) {
    GameObject* history = Dialog(e, canvas, "HistoryPanel", "HISTORY", {760, 600});
    ui->HistoryPage = history;
    ui->historyText = AddText(UiObject(e, history, "Ledger", {0.5f, 0.5f}, {0, 10}, {700, 440}), "", 18,
                              Color::White(), TextAlignment::UpperLeft);
    AddButton(e, history, "CloseHistory", "BACK", {0.5f, 0.5f}, {0, 255}, {200, 44},
              [ui] { ui->HideHistory(); });
}

// The already-registered panel: binds this device to an existing account.
void BuildAlreadyPanel(Engine& e, GameObject* canvas, const MenuDirector& d, Apis::APIui* ui) {
    MainMenuController* menu = d.menu;
    Ref<MainMenuController> m = menu;
    Ref<Apis::RecieveDataAPI> receiveRef = d.receive;
    GameObject* alreadyPanel = Dialog(e, canvas, "AlreadyPanel", "ALREADY REGISTERED", {640, 400});
    menu->AlreadyPanel = alreadyPanel;
    ui->AlreadyEmailInput =
        AddInput(e, alreadyPanel, "AlreadyEmailInput", "the e-mail of your account", {0.5f, 0.5f});
    ui->emailVerifyinfoText =
        AddText(UiObject(e, alreadyPanel, "VerifyInfo", {0.5f, 0.5f}, {0, -70}, {600, 40}), "", 22);
    AddButton(
        e, alreadyPanel, "Verify", "SIGN IN", {0.5f, 0.5f}, {-130, 110}, {230, 60},
        [receiveRef] { receiveRef->Click_emailVerify(); }, kPrimary);
    // After the look-up: the code mailed to the address binds this device.
    ui->AlreadyCodeInput =
        AddInput(e, alreadyPanel, "AlreadyCodeInput", "mailed code", {0.5f, 0.5f}, {-130, 55}, {230, 44});
    ui->AlreadyCodeInput->characterLimit = 6;
    ui->AlreadyCodeInput->gameObject().SetActive(false);
    ui->AlreadyConfirmButton = AddButton(
        e, alreadyPanel, "AlreadyConfirm", "CONFIRM", {0.5f, 0.5f}, {130, 55}, {230, 44},
        [receiveRef] { receiveRef->Click_AlreadyConfirm(); }, kPrimary);
    ui->AlreadyConfirmButton->gameObject().SetActive(false);
    AddButton(e, alreadyPanel, "CloseAlready", "BACK", {0.5f, 0.5f}, {130, 110}, {230, 60},
              [m] { m->HideAlreadyPanel(); });
}

// The sound question.
void BuildSoundPanel(Engine& e, GameObject* canvas, MainMenuController& menu) {
    Ref<MainMenuController> m = &menu;
    GameObject* sound = Dialog(e, canvas, "Sound_Penal", "SOUND", {520, 300});
    menu.Sound_Penal = sound;
    AddText(UiObject(e, sound, "Question", {0.5f, 0.5f}, {0, -20}, {480, 40}), "Turn the sound off?", 26);
    AddButton(e, sound, "SoundYes", "YES", {0.5f, 0.5f}, {-110, 80}, {180, 56}, [m] { m->SoundYes(); });
    AddButton(e, sound, "SoundNo", "NO", {0.5f, 0.5f}, {110, 80}, {180, 56}, [m] { m->SoundNo(); });
}

// The displayed weapons, one model and one characteristics panel per shop index.
void BuildWeaponDisplay(Engine& e, GameObject* store, GunSelection* shop, MainMenuController& menu,
                        const nlohmann::json& data) {
    GameObject* guns = UiObject(e, store, "Guns", {0.5f, 0.45f}, {0, 0}, {560, 300});
    menu.guns = guns;
    const auto spin = data.value("weaponSpinDegreesPerSecond", std::vector<float>{0, 40, 0});
    for (int i = 0; i < 4; ++i) {
        GameObject* model =
            UiObject(e, guns, "Weapon" + std::to_string(shop->weaponOrder[static_cast<size_t>(i)]),
                     {0.5f, 0.5f}, {0, 0}, {520, 260});
        AddImage(model, Color::White(), "weapon_" + shop->gunNames[static_cast<size_t>(i)]);
        model->AddComponent<GunRotate>()->rotate = Vec3{spin.at(0), spin.at(1), spin.at(2)};
        shop->_guns.emplace_back(model);
        GameObject* stats =
            UiObject(e, store, "Characteristics" + std::to_string(i), {0.85f, 0.45f}, {0, 0}, {300, 200});
        AddImage(stats, Color{0, 0, 0, 0.4f});
        AddImage(UiObject(e, stats, "Bars", {0.5f, 0.5f}, {0, 0}, {260, 160}), kDim,
                 "stats_" + std::to_string(i));
        stats->SetActive(i == 0);
        shop->_itemCharacteristics.emplace_back(stats);
    }
}

// The weapon shop: its own object is the store page; the weapon display lives inside it.
GunSelection* BuildShop(Engine& e, GameObject* canvas, GameObject* page, MainMenuController& menu,
                        const nlohmann::json& data) {
    GameObject* store = Panel(e, canvas, "Store", false);
    auto* shop = store->AddComponent<GunSelection>();
    store->AddComponent<AudioSource>()->clip = Clip("click", 0.12f);
    menu.store = store;
    BuildWeaponDisplay(e, store, shop, menu, data);
    shop->_pricesGUN = data.value("weaponPrices", std::vector<int>{0, 600, 1500, 2500});
    shop->_gunNames = AddText(UiObject(e, store, "GunName", {0.5f, 0.16f}, {0, 0}, {600, 60}),
                              shop->gunNames[0], 44, kGold);
    shop->_gunsAndPropsDescription =
        AddText(UiObject(e, store, "GunDescription", {0.5f, 0.23f}, {0, 0}, {800, 40}),
                shop->gunsAndPropsDescriptions[0], 22, kDim);
    shop->_coins = CoinBar(e, store, "ShopCoinBar", "ShopCoins");
    Ref<GunSelection> s = shop;
    shop->_leftButton =
        &AddButton(e, store, "Left", "<", {0.12f, 0.45f}, {0, 0}, {80, 80}, [s] { s->left(); })->gameObject();
    shop->_rightButton = &AddButton(e, store, "Right", ">", {0.68f, 0.45f}, {0, 0}, {80, 80}, [s] {
                              s->right();
                          })->gameObject();
    shop->_buy = &AddButton(
                      e, store, "Buy", "BUY", {0.5f, 0.82f}, {0, 0}, {260, 70}, [s] { s->buy(); }, kPrimary)
                      ->gameObject();
    shop->_select =
        &AddButton(
             e, store, "Select", "SELECT", {0.5f, 0.82f}, {0, 0}, {260, 70}, [s] { s->select(); }, kPrimary)
             ->gameObject();
    GameObject* price = UiObject(e, store, "PriceTag", {0.5f, 0.72f}, {0, 0}, {200, 44});
    AddText(UiObject(e, price, GunSelection::kPriceTextName, {0.5f, 0.5f}, {0, 0}, {200, 44}), "", 30, kGold);
    AddImage(UiObject(e, price, "CoinIcon", {0.0f, 0.5f}, {-10, 0}, {30, 30}), kGold, "coin");
    shop->_priceButton = price;
    AddButton(e, store, "Back", "BACK", {0.0f, 1.0f}, {110, -50}, {180, 56}, [s] { s->back(); });
    GameObject* notEnough = Dialog(e, store, "NotEnoughPanel", "NOT ENOUGH COINS", {520, 260});
    AddText(UiObject(e, notEnough, "Hint", {0.5f, 0.5f}, {0, -10}, {480, 40}),
            "Win missions or watch a video for coins", 22);
    AddButton(e, notEnough, "NotEnoughOk", "OK", {0.5f, 0.5f}, {0, 70}, {180, 56},
              [s] { s->exitNotEnough(); });
    shop->_notEnoughPanel = notEnough;
    shop->mainMenu = page;
    shop->Store = store;

    return shop;
}

// The mission select: twenty missions, each under its lock until the one before is won.
void BuildMissionSelect(Engine& e, GameObject* canvas, GunSelection* shop, MainMenuController& menu,
                        const nlohmann::json& data) {
    Ref<GunSelection> s = shop;
    GameObject* levels = Panel(e, canvas, "LevelSelection", false);
    shop->levelSelectionPanel = levels;
    auto* locks = levels->AddComponent<unlock>();
    auto* records = levels->AddComponent<MissionRecordsView>();
    AddText(UiObject(e, levels, "Heading", {0.5f, 0.2f}, {0, 0}, {600, 50}), "CHOOSE A MISSION", 36, kGold);
    // The menu's second coin count, copied from the menu's every frame.
    menu.StoreCointText = CoinBar(e, levels, "StoreCoinBar", "StoreCoins");
    const int missions = data.value("missions", 20);
    for (int n = 1; n <= missions; ++n) {
        const int column = (n - 1) % 5, row = (n - 1) / 5;
        Button* b = AddButton(e, levels, "Mission" + std::to_string(n), std::to_string(n), {0.5f, 0.5f},
                              {-300.0f + 150.0f * column, -110.0f + 95.0f * row}, {120, 76},
                              [s, n] { s->Level_Select(n); });
        // A won mission's stars under its number, its best time over it.
        records->starsTexts.emplace_back(
            AddText(UiObject(e, &b->gameObject(), "Stars", {0.5f, 0.5f}, {0, 24}, {120, 24}), "", 18, kGold));
        records->bestTimeTexts.emplace_back(
            AddText(UiObject(e, &b->gameObject(), "Best", {0.5f, 0.5f}, {0, -25}, {120, 20}), "", 14, kDim));
        GameObject* lock = UiObject(e, &b->gameObject(), "Lock", {0.5f, 0.5f}, {0, 0}, {120, 76});
        AddImage(lock, Color{0, 0, 0, 0.75f}, "lock");
        lock->AddComponent<Button>();  // takes the tap, so a locked mission cannot be started
        locks->Locks.emplace_back(lock);
    }
    AddButton(e, levels, "LevelBack", "BACK", {0.0f, 1.0f}, {110, -50}, {180, 56}, [s] { s->Level_Back(); });
}

// The exit dialog, its widgets named as the menu finds them.
void BuildExitDialog(Engine& e, GameObject* canvas, MainMenuController& menu) {
    Ref<MainMenuController> m = &menu;
    // The shade draws the frame around the children itself.
    GameObject* exit = Panel(e, canvas, "ExitPanel", false, {1280, 720});
    AddImage(exit, Color{0, 0, 0, 0.6f}, kDialogShadeSprite);
    menu.ExitPanel = exit;
    Button* yes = AddButton(e, exit, MainMenuController::kExitYesName, "YES", {0.5f, 0.5f}, {-110, 80},
                            {180, 56}, nullptr, kPrimary);
    Ref<Button> yesRef = yes;
    yes->onClick.AddListener([m, yesRef] { m->ExitYes(yesRef); });
    AddButton(e, exit, MainMenuController::kExitNoName, "NO", {0.5f, 0.5f}, {110, 80}, {180, 56},
              [m] { m->ExitNo(); });
    GameObject* wait =
        UiObject(e, exit, MainMenuController::kExitNoticeName, {0.5f, 0.5f}, {0, 150}, {520, 40});
    AddText(wait, "Saving your earnings...", 22, kDim);
    wait->SetActive(false);
    AddText(UiObject(e, exit, MainMenuController::kExitEarningsName, {0.5f, 0.5f}, {0, -40}, {520, 50}), "",
            30, kGold);
    AddText(UiObject(e, exit, "ExitQuestion", {0.5f, 0.5f}, {0, -110}, {520, 50}), "Leave the game?", 34);
}

// The restore question, over the earnings panels where the code was typed.
void BuildRestorePanel(Engine& e, GameObject* canvas, Apis::CloudSave& cloud) {
    Ref<Apis::CloudSave> cloudRef = &cloud;
    GameObject* restore = Dialog(e, canvas, "RestorePanel", "YOUR PROGRESS", {640, 320});
    cloud.restorePanel = restore;
    cloud.restoreText =
        AddText(UiObject(e, restore, "Question", {0.5f, 0.5f}, {0, -20}, {600, 50}), "", 28, kGold);
    AddButton(
        e, restore, "RestoreYes", "YES", {0.5f, 0.5f}, {-110, 80}, {180, 56},
        [cloudRef] { cloudRef->RestoreYes(); }, kPrimary);
    AddButton(e, restore, "RestoreNo", "NO", {0.5f, 0.5f}, {110, 80}, {180, 56},
              [cloudRef] { cloudRef->RestoreNo(); });
}

}  // namespace

void BuildMainMenuScene(Engine& e) {
    const nlohmann::json data = LoadAsset("scenes/main_menu.json");

    GameObject* canvas = e.CreateObject("Canvas");
    canvas->layer = 5;
    canvas->AddComponent<Canvas>();
    AddImage(UiObject(e, canvas, "Background", {0.5f, 0.5f}, {0, 0}, {1280, 720}), kNight, "menu_background");

    const MenuDirector d = BuildMenuDirector(e, data);
    MainMenuController& menu = *d.menu;
    GameObject* page = BuildButtonPage(e, canvas, menu, data);
    // A claim of the daily reward is one more coin event for the account's copy.
    Ref<Apis::CloudSave> cloudRef = d.cloud;
    page->GetComponent<DailyRewardPanel>()->onClaimed = [cloudRef](int coins, int today, int day) {
        if (!cloudRef) return;
        Apis::RecordCoinEvent(cloudRef->Settings(),
                              {.kind = "daily", .coins = coins, .date = CalendarDateText(today), .day = day});
        cloudRef->Upload();
    };
    BuildAccountLooks(e, page, menu);
    const EarningsPanel earnings = BuildEarningsPanel(e, canvas, d);
    Apis::APIui* ui = earnings.ui;
    BuildHistoryPanel(e, canvas, ui);
    d.send->Ui = ui;
    d.receive->Ui = ui;
    menu._sendDataApi = d.send;
    menu._recieveApi = d.receive;
    menu.loginButton = &ui->RegisterButton->gameObject();
    menu.alreadyButton = &earnings.already->gameObject();
    menu.cashOutButton = &ui->CashOutButton->gameObject();
    menu.LogoutButton = &ui->logOutButton->gameObject();

    BuildAlreadyPanel(e, canvas, d, ui);
    BuildSoundPanel(e, canvas, menu);
    GunSelection* shop = BuildShop(e, canvas, page, menu, data);
    BuildMissionSelect(e, canvas, shop, menu, data);
    // The loading screen for entering a mission.
    shop->LoadingScreen = AddLoadingPanel(e, canvas, "LOADING MISSION");

    BuildRestorePanel(e, canvas, *d.cloud);
    // Built last, so that it draws (and takes the taps) above every page, the loading screen too:
    // the back key opens it anywhere.
    BuildExitDialog(e, canvas, menu);
}

}  // namespace velmora::scenes
