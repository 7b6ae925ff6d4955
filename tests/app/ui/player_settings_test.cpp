// The player's front-end settings in the settings store.
#include "app/ui/player_settings.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/storage/settings_file.h"
#include "support/temp_dir.h"

namespace velmora {
namespace {

using app::PlayerSettings;

TEST(PlayerSettingsTest, AnEmptyStoreGivesTheDefaults) {
    auto store = SettingsStore::InMemory();
    const PlayerSettings s = PlayerSettings::Load(*store);
    EXPECT_EQ(s, PlayerSettings{});
    EXPECT_TRUE(s.autoFire);
    EXPECT_EQ(s.frameRateCap, 60);
}

TEST(PlayerSettingsTest, WhatIsSavedIsReadBackAfterARestart) {
    test::TempDir dir;
    PlayerSettings s;
    s.lookSensitivity = 1.7f;
    s.aimSensitivity = 0.3f;
    s.invertLook = true;
    s.autoFire = false;
    s.leftHanded = true;
    s.controlOpacity = 0.35f;
    s.soundVolume = 0.25f;
    s.quality = app::GraphicsQuality::Medium;
    s.frameRateCap = 30;
    s.aimHold = true;
    s.secondFire = true;
    s.lookCurve = PlayerSettings::LookCurve::Accelerated;
    s.screenDpi = 403;
    s.controlTweaks["Fire"] = {{-10.5f, 4}, 1.25f, 0.5f};
    s.controlTweaks["Stick"] = {{3, 0}, 0.8f, 1};
    s.Save(*OpenSettingsFile(dir / "settings.db"));
    EXPECT_EQ(PlayerSettings::Load(*OpenSettingsFile(dir / "settings.db")), s);
}

TEST(PlayerSettingsTest, StoredValuesOutOfRangeAreBroughtIntoRange) {
    struct Case {
        const char* name;
        void (*store)(SettingsStore&);
        bool (*check)(const PlayerSettings&);
    };
    const Case cases[] = {
        {"sensitivity too high",
         [](SettingsStore& s) { s.SetFloat(PlayerSettings::kLookSensitivityKey, 50); },
         [](const PlayerSettings& p) { return p.lookSensitivity == PlayerSettings::kMaxSensitivity; }},
        {"sensitivity negative", [](SettingsStore& s) { s.SetFloat(PlayerSettings::kAimSensitivityKey, -1); },
         [](const PlayerSettings& p) { return p.aimSensitivity == PlayerSettings::kMinSensitivity; }},
        {"sensitivity not a number",
         [](SettingsStore& s) { s.SetFloat(PlayerSettings::kLookSensitivityKey, NAN); },
         [](const PlayerSettings& p) { return p.lookSensitivity == PlayerSettings{}.lookSensitivity; }},
        {"controls invisible", [](SettingsStore& s) { s.SetFloat(PlayerSettings::kControlOpacityKey, 0); },
         [](const PlayerSettings& p) { return p.controlOpacity == PlayerSettings::kMinOpacity; }},
        {"volume above full", [](SettingsStore& s) { s.SetFloat(PlayerSettings::kSoundVolumeKey, 3); },
         [](const PlayerSettings& p) { return p.soundVolume == 1; }},
        {"unknown quality", [](SettingsStore& s) { s.SetInt(PlayerSettings::kGraphicsQualityKey, 7); },
         [](const PlayerSettings& p) { return p.quality == app::GraphicsQuality::High; }},
        {"odd frame rate", [](SettingsStore& s) { s.SetInt(PlayerSettings::kFrameRateCapKey, 144); },
         [](const PlayerSettings& p) { return p.frameRateCap == 60; }},
        {"no frame rate", [](SettingsStore& s) { s.SetInt(PlayerSettings::kFrameRateCapKey, 0); },
         [](const PlayerSettings& p) { return p.frameRateCap == 30; }},
        {"a key of another kind",
         [](SettingsStore& s) { s.SetString(PlayerSettings::kSoundVolumeKey, "loud"); },
         [](const PlayerSettings& p) { return p.soundVolume == 1; }},
        {"unknown look curve", [](SettingsStore& s) { s.SetInt(PlayerSettings::kLookCurveKey, 9); },
         [](const PlayerSettings& p) { return p.lookCurve == PlayerSettings::LookCurve::Linear; }},
        {"a density no screen has", [](SettingsStore& s) { s.SetFloat(PlayerSettings::kScreenDpiKey, 5); },
         [](const PlayerSettings& p) { return p.screenDpi == 0; }},
        {"a control blown up, thrown off and faded out",
         [](SettingsStore& s) { s.SetString(PlayerSettings::kTouchLayoutKey, "Fire 900 -900 40 0;"); },
         [](const PlayerSettings& p) {
             const auto& t = p.controlTweaks.at("Fire");
             return t.moveMm == Vec2{PlayerSettings::kMaxControlMoveMm, -PlayerSettings::kMaxControlMoveMm} &&
                    t.scale == PlayerSettings::kMaxControlScale && t.opacity == PlayerSettings::kMinOpacity;
         }},
        {"a damaged layout entry is dropped, the others kept",
         [](SettingsStore& s) { s.SetString(PlayerSettings::kTouchLayoutKey, "Aim x y;Jump 1 2 1 1;Use 3"); },
         [](const PlayerSettings& p) {
             return p.controlTweaks.size() == 1 && p.controlTweaks.at("Jump").moveMm == Vec2{1, 2};
         }},
    };
    for (const Case& c : cases) {
        auto store = SettingsStore::InMemory();
        c.store(*store);
        EXPECT_TRUE(c.check(PlayerSettings::Load(*store))) << c.name;
    }
}

TEST(PlayerSettingsTest, SavingAgainstThePreviousWritesOnlyWhatChanged) {
    auto store = SettingsStore::InMemory();
    const PlayerSettings before;
    PlayerSettings after = before;
    after.leftHanded = true;
    after.Save(*store, &before);
    EXPECT_EQ(store->GetInt(PlayerSettings::kLeftHandedKey), 1);
    for (auto key : {PlayerSettings::kLookSensitivityKey, PlayerSettings::kAutoFireKey,
                     PlayerSettings::kSoundVolumeKey, PlayerSettings::kFrameRateCapKey})
        EXPECT_FALSE(store->HasKey(key)) << key;
}

}  // namespace
}  // namespace velmora
