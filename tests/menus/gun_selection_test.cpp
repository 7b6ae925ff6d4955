// The weapon shop: browsing without wrap-around, buying, choosing, and entering a mission.
#include "menus/gun_selection.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace velmora {
namespace {

// Exercises the weapon shop on a menu scene built in code. Open stores a coin balance, loads that
// scene and shows the shop; the cases then call the shop's button handlers directly and read the
// result from the objects' active flags, the texts and the settings. The fixture's pointers are
// filled by the scene builder, so a case must call Open before it uses them. The shop, the mission
// page and the loading screen are wired together, so one case can run from choosing a weapon to
// entering the gameplay scene. A separate case checks the turning weapon model.
constexpr float kFrame = 1.0f / 60;

class GunSelectionTest : public ::testing::Test {
  protected:
    GunSelectionTest() {
        // This is a static switch shared by the whole test program, so the destructor has to turn
        // it back on.
        Debug::SetConsoleEnabled(false);
        // The builder runs when the scene is loaded, not here, so the pointers below stay null
        // until Open.
        engine.RegisterScene({"menu", nullptr, [this](Engine& e, std::any&) { Build(e); }});
        engine.RegisterScene(
            {"gameplay", nullptr, [](Engine& e, std::any&) { e.CreateObject("gameplay root"); }});
    }
    ~GunSelectionTest() override { Debug::SetConsoleEnabled(true); }

    // The shop page as the main-menu scene lays it out, hidden until the menu's Play shows it.
    void Build(Engine& e) {
        GameObject* canvas = e.CreateObject("Canvas");
        mainMenu = e.CreateObject("MainMenu", canvas);
        shopObject = e.CreateObject("Shop", canvas);
        shopObject->SetActive(false);
        shop = shopObject->AddComponent<GunSelection>();
        levelPanel = e.CreateObject("LevelSelection", canvas);
        levelPanel->SetActive(false);
        GameObject* loading = e.CreateObject("LoadingPanel", canvas);
        loading->SetActive(false);
        auto* screen = loading->AddComponent<AsynLoadingScreen>();
        screen->LoadingImage = e.CreateObject("Bar", loading)->AddComponent<Image>();
        screen->LoadingPercentageText = e.CreateObject("Percent", loading)->AddComponent<Text>();
        screen->GamePlaySceneName = "gameplay";

        shop->Store = shopObject;
        shop->mainMenu = mainMenu;
        shop->levelSelectionPanel = levelPanel;
        shop->LoadingScreen = screen;
        for (int i = 0; i < 4; ++i) {
            shop->_guns.emplace_back(e.CreateObject("Gun" + std::to_string(i), shopObject));
            shop->_itemCharacteristics.emplace_back(e.CreateObject("Stats" + std::to_string(i), shopObject));
        }
        shop->_pricesGUN = {0, 500, 1200, 2000};
        shop->_leftButton = e.CreateObject("Left", shopObject);
        shop->_rightButton = e.CreateObject("Right", shopObject);
        shop->_notEnoughPanel = e.CreateObject("NotEnough", shopObject);
        shop->_notEnoughPanel->SetActive(false);
        shop->_select = e.CreateObject("Select", shopObject);
        shop->_buy = e.CreateObject("Buy", shopObject);
        shop->_priceButton = e.CreateObject("Price", shopObject);
        priceText =
            e.CreateObject(GunSelection::kPriceTextName, shop->_priceButton.Get())->AddComponent<Text>();
        shop->_coins = e.CreateObject("Coins", shopObject)->AddComponent<Text>();
        shop->_gunNames = e.CreateObject("Name", shopObject)->AddComponent<Text>();
        shop->_gunsAndPropsDescription = e.CreateObject("Description", shopObject)->AddComponent<Text>();
    }
    void Open(int coins) {
        engine.settings().SetInt("Coin", coins);
        engine.LoadScene("menu");
        shopObject->SetActive(true);  // the menu's Play
        engine.Frame(kFrame);
    }
    bool Shown(const Ref<GameObject>& o) const { return o->activeSelf(); }
    std::vector<bool> GunsShown() const {
        std::vector<bool> shown;
        for (const auto& g : shop->_guns) shown.push_back(Shown(g));
        return shown;
    }

    Engine engine;
    GunSelection* shop = nullptr;
    GameObject* shopObject = nullptr;
    GameObject* mainMenu = nullptr;
    GameObject* levelPanel = nullptr;
    Text* priceText = nullptr;
};

TEST_F(GunSelectionTest, AFreshInstallOwnsTheFirstWeaponAndShowsSelect) {
    // Created before Open, since the messages counted below are written while the shop starts.
    Debug::LogCapture log;
    Open(0);
    // Nothing stored this key beforehand: the shop itself grants the first weapon, which is why
    // Select and not Buy is offered.
    EXPECT_EQ(engine.settings().GetInt("Gun0"), 1);
    EXPECT_TRUE(Shown(shop->_select));
    EXPECT_FALSE(Shown(shop->_buy));
    EXPECT_FALSE(Shown(shop->_priceButton));
    EXPECT_FALSE(Shown(shop->_leftButton));
    EXPECT_EQ(GunsShown(), (std::vector<bool>{true, false, false, false}));
    EXPECT_EQ(shop->_coins->text, " 0");
    EXPECT_EQ(log.Count("-->> OnStart Method of GunSelection is Called\n\n"), 1);
    EXPECT_EQ(log.Count("CurrentGunIndex-->>: 0 Price--->> 0"), 1);
}

TEST_F(GunSelectionTest, BrowsingStopsAtBothEnds) {
    Open(0);
    for (int i = 0; i < 5; ++i) shop->right();  // one more than there are weapons
    // Five steps from 0 stop at 3, the last of four weapons; wrapping around would have ended at
    // 1.
    EXPECT_EQ(shop->_current, 3);
    EXPECT_EQ(GunsShown(), (std::vector<bool>{false, false, false, true}));
    EXPECT_FALSE(Shown(shop->_rightButton));
    EXPECT_EQ(shop->_gunNames->text, "M4");
    EXPECT_EQ(shop->_gunsAndPropsDescription->text, "Quick with more Ammo and More Weapon Range.");
    EXPECT_TRUE(Shown(shop->_buy));
    EXPECT_EQ(priceText->text, "2000");

    // Three steps lead from 3 back to exactly 0, where the left button must vanish and the right
    // one return.
    for (int i = 0; i < 3; ++i) shop->left();
    EXPECT_EQ(shop->_current, 0);
    EXPECT_FALSE(Shown(shop->_leftButton));
    EXPECT_TRUE(Shown(shop->_rightButton));
    EXPECT_EQ(GunsShown(), (std::vector<bool>{true, false, false, false}));
    EXPECT_TRUE(Shown(shop->_select));
    EXPECT_EQ(shop->_gunNames->text, "MP5");
}

TEST_F(GunSelectionTest, BuyingNeedsThePriceAndWritesTheShopsCopyOfTheCoins) {
    Open(499);
    shop->right();
    shop->buy();
    EXPECT_TRUE(Shown(shop->_notEnoughPanel));
    EXPECT_EQ(engine.settings().GetInt("Coin"), 499);
    EXPECT_EQ(engine.settings().GetInt("Gun1"), 0);
    shop->exitNotEnough();
    EXPECT_FALSE(Shown(shop->_notEnoughPanel));

    shopObject->SetActive(false);
    engine.settings().SetInt("Coin", 500);
    shopObject->SetActive(true);  // the copy is taken each time the shop is shown
    Debug::LogCapture log;
    shop->buy();
    EXPECT_EQ(engine.settings().GetInt("Coin"), 0);
    EXPECT_EQ(engine.settings().GetInt("Gun1"), 1);
    EXPECT_EQ(shop->_coins->text, "0");  // no leading space after a purchase
    EXPECT_FALSE(Shown(shop->_select)) << "owned before the purchase is on the disk";
    // The routine started outside a frame takes its first step in the next one.
    for (int i = 0; i <= kCommitFrames; ++i) engine.Frame(kFrame);
    EXPECT_TRUE(engine.settings().Settled(engine.settings().LastCommit()));
    EXPECT_TRUE(Shown(shop->_select));
    EXPECT_FALSE(Shown(shop->_buy));
    EXPECT_FALSE(Shown(shop->_priceButton));
    EXPECT_TRUE(log.Contains("The Gun Index: 1 Price: 500IsPurchased"));
    EXPECT_TRUE(log.Contains("Now TotalCash is: 0"));
}

TEST_F(GunSelectionTest, ChoosingTheSniperStoresItsWeaponNumberAndAMissionLoadsTheGame) {
    // Marks weapon 2 as owned before the shop opens, so browsing to it offers Select without a
    // purchase.
    engine.settings().SetInt("Gun2", 1);
    Open(0);
    shop->right();
    shop->right();
    EXPECT_TRUE(Shown(shop->_select));
    shop->select();
    // Position 2 in the shop is stored as 6: the equipped number is a numbering of its own and
    // must not be mixed up with _current.
    EXPECT_EQ(engine.settings().GetInt("EquipeItem"), 6);
    EXPECT_TRUE(levelPanel->activeSelf());
    EXPECT_FALSE(shopObject->activeSelf());

    // Stores the mission number, hides the mission page and starts the loading screen, which goes
    // to the scene named in GamePlaySceneName.
    shop->Level_Select(4);
    EXPECT_EQ(engine.settings().GetInt("Levels"), 4);
    EXPECT_FALSE(levelPanel->activeSelf());
    // The gameplay scene loads in the background: a little real time per frame lets it finish.
    for (int i = 0; i < 3000 && engine.activeScene().name != "gameplay"; ++i) {
        engine.Frame(kFrame);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Also reports a load that never finished, because the loop above gives up after 3000 frames
    // with the menu still active.
    EXPECT_EQ(engine.activeScene().name, "gameplay");
}

TEST_F(GunSelectionTest, BackAndLevelBackSwitchPages) {
    Open(0);
    shop->select();
    // Leaving the mission page leads back to the shop and not to the main menu; that takes the
    // separate back call below.
    shop->Level_Back();
    EXPECT_TRUE(shopObject->activeSelf());
    EXPECT_FALSE(levelPanel->activeSelf());
    shop->back();
    EXPECT_FALSE(shopObject->activeSelf());
    EXPECT_TRUE(mainMenu->activeSelf());
}

TEST(GunRotateTest, SpinsAtAFixedSpeedWhateverTheFrameRate) {
    Engine engine;
    auto* spin = engine.CreateObject("model")->AddComponent<GunRotate>();
    spin->rotate = {0, 90, 0};
    // Thirty frames of 1/30 s make one second, so a speed of 90 degrees a second ends at 90.
    // Turning by the full value in each frame would end far from it. The tolerance covers the
    // summed float steps.
    for (int i = 0; i < 30; ++i) engine.Frame(1.0f / 30);
    EXPECT_NEAR(spin->transform().eulerAngles().y, 90, 0.05);
}

}  // namespace
}  // namespace velmora
