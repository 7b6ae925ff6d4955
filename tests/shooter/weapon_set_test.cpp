// The player's weapons in a small scene: the first weapon held, shots through the mask, head
// shots, the trigger, magazine and reload, switching, spread and recoil.
#include "shooter/weapon_set.h"

#include <gtest/gtest.h>

#include "shooter_scene.h"

namespace velmora::testing {
namespace {

// Fires, reloads and switches the player's weapons in a small scene and checks ammunition, hit
// points and kill reports. Build stores the chosen weapon, lays the ground, builds the rig from a
// weapon table and runs one frame, after which Held() gives the weapon in hand. Tests then shoot
// by holding the button, through PullTrigger or with a direct Fire, and let time pass with Frames,
// since fire intervals, reloads and ready times run on the engine's clock. Two parameterised
// suites reuse the fixture for the first weapon and for auto-fire.
class WeaponSetTest : public ShooterScene {
  protected:
    // The player at the origin looking along +Z from (0, 1.82, 0), holding weapon `equip`.
    void Build(int equip = 4, std::vector<WeaponStats> weapons = {Precise(4), Precise(2), Precise(6)}) {
        // Stored before the rig is built, so that it is there when the set picks its first weapon.
        // With 0 nothing is stored, which is how the default case is reached.
        if (equip) engine.settings().SetInt("EquipeItem", equip);
        Ground();
        WeaponTable table;
        table.weapons = std::move(weapons);
        Rig({0, 1.02f, 0}, table);
        Frames(1);
    }
    // An NPC 10 m ahead whose head is at the view's height.
    TestNpc Target(float hitPoints = 100) { return Npc("Target", {0, 0.17f, 10}, 2, hitPoints); }
    WeaponBehaviour& Held() { return *rig.weapons->CurrentWeaponBehaviour(); }
    void HoldFire(bool held) { engine.input.SetButton("Fire", held); }
};

// One row of the first-weapon table. The carried list has the chosen weapon first and the sidearm,
// number 2, after it; choosing the sidearm itself gives a list of one, not the same weapon twice.
struct EquipCase {
    int stored;  // 0: nothing stored
    int held;
    std::vector<int> carried;
};

class FirstWeapon : public WeaponSetTest, public ::testing::WithParamInterface<EquipCase> {};

TEST_P(FirstWeapon, IsTheOneStoredUnderEquipeItem) {
    Build(GetParam().stored);
    EXPECT_EQ(rig.weapons->currentWeapon, GetParam().held);
    std::vector<int> carried;
    for (WeaponBehaviour* w : rig.weapons->CarriedWeapons()) carried.push_back(w->weaponNumber);
    EXPECT_EQ(carried, GetParam().carried);
    // Goes through the whole set and not just the carried weapons, so a weapon left at home must
    // be inactive too.
    for (const Ref<WeaponBehaviour>& w : rig.weapons->weapons)
        EXPECT_EQ(w->gameObject().activeSelf(), w->weaponNumber == GetParam().held) << w->weaponNumber;
}

INSTANTIATE_TEST_SUITE_P(Stored, FirstWeapon,
                         ::testing::Values(EquipCase{6, 6, {6, 2}}, EquipCase{4, 4, {4, 2}},
                                           EquipCase{2, 2, {2}},       // the sidearm alone
                                           EquipCase{0, 4, {4, 2}},    // nothing chosen: the default
                                           EquipCase{9, 4, {4, 2}}));  // no such weapon in the set

TEST_F(WeaponSetTest, AShotHitsThroughTheMaskAndALayerOffTheMaskLetsItPass) {
    Build();
    // The head's centre is at 0.17 + 1.65 = 1.82, exactly the view's height, so a level shot meets
    // the head.
    TestNpc target = Target();
    BoxCollider* pane = Box("Pane", {0, 1.5f, 5}, {3, 3, 0.1f}, Layers::Pickups);
    Frames(1);
    ASSERT_TRUE(rig.weapons->PullTrigger());
    EXPECT_EQ(Held().lastShot.npc.Get(), target.damage);
    EXPECT_FLOAT_EQ(target.damage->hitPoints, 100 - 25 * 2.5f);  // the head, level with the view

    // The same pane in the same place now stops the shot, so the layer alone makes the difference.
    pane->gameObject().layer = Layers::Environment;
    // Ten frames are 0.17 s, longer than the fire interval of 0.1 s; an earlier pull would be
    // refused.
    Frames(10);
    ASSERT_TRUE(rig.weapons->PullTrigger());
    ASSERT_TRUE(Held().lastShot.hit);
    EXPECT_EQ(Held().lastShot.rayHit.gameObject()->name, "Pane");
    EXPECT_FALSE(Held().lastShot.npc);
    EXPECT_FLOAT_EQ(target.damage->hitPoints, 37.5f);
}

TEST_F(WeaponSetTest, AHeadShotKillIsCountedOnceAsAHeadShot) {
    Build();
    auto kills = CountKills();
    TestNpc target = Target();
    Frames(1);
    // A head shot takes 25 * 2.5 = 62.5, so 100 hit points fall to 37.5 and the second shot kills.
    HoldFire(true);
    Frames(60);  // about ten shots: two kill, the rest go through the body's old place
    HoldFire(false);
    EXPECT_TRUE(target.damage->dead);
    EXPECT_EQ(kills->kills, 1);
    EXPECT_EQ(kills->headShots, 1);
    EXPECT_TRUE(target.damage->killedByHeadShot);
    EXPECT_GT(rig.weapons->hitMarkTime, 0);
}

TEST_F(WeaponSetTest, ABodyShotKillIsNotAHeadShot) {
    Build();
    auto kills = CountKills();
    // With the feet at 0.8 the capsule spans 0.8 to 2.3 and the head begins at 2.3, above the view
    // at 1.82. Two body shots of 25 are needed for 40 hit points, where one head shot would have
    // been enough.
    Npc("Target", {0, 0.8f, 10}, 2, 40);  // the view meets the body
    Frames(1);
    rig.weapons->PullTrigger();
    Frames(10);
    rig.weapons->PullTrigger();
    EXPECT_EQ(kills->kills, 1);
    EXPECT_EQ(kills->headShots, 0);
}

TEST_F(WeaponSetTest, ShotgunPelletsThatAllHitKillOnce) {
    WeaponStats shotgun = Precise(3, 14);
    // Nine pellets of 14 make 126 against 60 hit points, so the fifth pellet already kills and the
    // others strike a dead NPC. At 4 m a spread of 0.5 degrees is about 3.5 cm, well inside the
    // body's radius of 0.35 m.
    shotgun.pellets = 9;
    shotgun.spread = 0.5f;
    shotgun.maxSpread = 1;
    Build(3, {shotgun, Precise(2)});
    auto kills = CountKills();
    TestNpc target = Npc("Target", {0, 0.8f, 4}, 2, 60);
    Frames(1);
    ASSERT_TRUE(rig.weapons->PullTrigger());
    EXPECT_TRUE(target.damage->dead);
    EXPECT_EQ(kills->kills, 1);
}

TEST_F(WeaponSetTest, HeldFireRepeatsAtTheFireIntervalAndASemiAutomaticFiresOncePerPress) {
    WeaponStats pistol = Precise(2);
    pistol.automatic = false;
    Build(4, {Precise(4), pistol});
    HoldFire(true);
    Frames(60);  // one second at an interval of 0.1 s
    // Shots at 0, 0.1, ... 0.9 s make ten, and 30 - 10 = 20.
    EXPECT_EQ(Held().bulletsLeft, 20);
    HoldFire(false);
    // A frame with the button up ends the press, so the pistol's first shot comes from a press of
    // its own.
    Frames(1);
    ASSERT_TRUE(rig.weapons->SelectWeapon(2));
    HoldFire(true);
    Frames(60);
    EXPECT_EQ(Held().bulletsLeft, 29);
    HoldFire(false);
    Frames(10);
    HoldFire(true);
    Frames(1);
    EXPECT_EQ(Held().bulletsLeft, 28);
}

TEST_F(WeaponSetTest, AnEmptyMagazineReloadsOverTheReloadTimeFromTheReserve) {
    WeaponStats rifle = Precise(4);
    rifle.magazine = 5;
    rifle.reserve = 7;
    rifle.reloadTime = 1.5f;
    Build(4, {rifle, Precise(2)});
    HoldFire(true);
    Frames(29);  // five shots at 0, 0.1, ... 0.4 s; the fifth starts the reload
    HoldFire(false);
    EXPECT_EQ(Held().bulletsLeft, 0);
    EXPECT_TRUE(Held().reloading);
    Frames(60);  // 1 s into the reload: no shots
    EXPECT_EQ(Held().bulletsLeft, 0);
    // 100 frames, or 1.67 s, have now passed since the button was let go, more than the 1.5 s of
    // the reload. Five of the seven reserve rounds moved into the magazine, which leaves two.
    Frames(40);
    EXPECT_FALSE(Held().reloading);
    EXPECT_EQ(Held().ammo, 2);
    EXPECT_EQ(Held().bulletsLeft, 5);

    // The reserve's last two rounds: a reload by hand tops up what it can.
    engine.input.TapButton("Reload");
    Frames(1);
    EXPECT_FALSE(Held().reloading);  // the magazine is full
    rig.weapons->PullTrigger();
    Frames(1);
    engine.input.TapButton("Reload");
    // 95 frames are 1.58 s, just over the reload time. One round was missing, so one is taken: 4 +
    // 1 = 5 and 2 - 1 = 1.
    Frames(95);
    EXPECT_EQ(Held().bulletsLeft, 5);
    EXPECT_EQ(Held().ammo, 1);
}

TEST_F(WeaponSetTest, SwitchingCancelsAReloadAndTheNewWeaponNeedsItsReadyTime) {
    WeaponStats pistol = Precise(2);
    pistol.readyTime = 0.5f;
    Build(4, {Precise(4), pistol});
    rig.weapons->PullTrigger();
    Held().StartReload();
    ASSERT_TRUE(Held().reloading);
    // Held() follows the current weapon, so the rifle is remembered before the switch.
    WeaponBehaviour* rifle = &Held();
    engine.input.TapButton("NextWeapon");
    Frames(1);
    EXPECT_EQ(rig.weapons->currentWeapon, 2);
    EXPECT_FALSE(rifle->reloading);
    EXPECT_FLOAT_EQ(rig.weapons->switchTime, Now());
    EXPECT_FALSE(rig.weapons->PullTrigger());
    // 29 frames are 0.483 s, just short of the ready time of 0.5 s; the two after them bring it to
    // 0.517 s.
    Frames(29);
    EXPECT_FALSE(rig.weapons->PullTrigger());
    Frames(2);
    EXPECT_TRUE(rig.weapons->PullTrigger());
    // The key picks a place among the carried weapons, not a weapon number: the first place holds
    // weapon 4.
    engine.input.TapKey(KeyCode::Alpha1);
    Frames(1);
    EXPECT_EQ(rig.weapons->currentWeapon, 4);
    EXPECT_EQ(rifle->bulletsLeft, 29);  // the cancelled reload gave nothing
}

TEST_F(WeaponSetTest, RecoilKicksTheLookUpAndSettlesBack) {
    WeaponStats kicking = Precise(4);
    kicking.recoil = 2;
    Build(4, {kicking, Precise(2)});
    rig.weapons->PullTrigger();
    EXPECT_FLOAT_EQ(rig.look->recoilY, 2);
    Frames(1);
    EXPECT_LT(rig.look->recoilY, 2);
    EXPECT_GT(rig.look->recoilY, 1.5f);
    Frames(30);
    // Compared with zero, EXPECT_FLOAT_EQ leaves practically no tolerance, so the kick has to end
    // at zero and not merely shrink towards it.
    EXPECT_FLOAT_EQ(rig.look->recoilY, 0);
}

TEST_F(WeaponSetTest, SpreadScattersShotsWithinItsConeAndBloomsWithShotsInARow) {
    WeaponStats loose = Precise(4);
    loose.spread = 4;
    loose.spreadPerShot = 0.5f;
    loose.maxSpread = 4;
    loose.magazine = 200;
    Build(4, {loose, Precise(2)});
    // Large enough to catch every shot in the cone, which is about 1.4 m wide to either side at 20
    // m, so each one has a hit point to measure.
    Box("Wall", {0, 1.8f, 20}, {40, 40, 1});
    Frames(1);
    WeaponBehaviour& w = Held();
    float widest = 0;
    // No frame runs in this loop, so the clock stands still and the bloom cannot settle. At 0.5 a
    // shot it reaches 4 after eight shots; without the cap, sixty would make 30.
    for (int i = 0; i < 60; ++i) {
        ASSERT_TRUE(w.Fire({0, 1.82f, 0}, kForward, player, Stance{}));
        const Vec3 to = w.lastShot.rayHit.point - Vec3{0, 1.82f, 0};
        widest = std::max(widest, Angle(to, kForward));
        w.shootStartTime = -16;  // let the next one go at once
    }
    EXPECT_LE(widest, 4.01f);
    // The upper bound alone would also pass if every shot flew straight.
    EXPECT_GT(widest, 2.0f);
    EXPECT_FLOAT_EQ(w.bloom, 4);  // capped at maxSpread
    w.bloom = 0;
    EXPECT_LT(w.CurrentSpread(Stance{true, false, false}), w.CurrentSpread(Stance{}));
    EXPECT_GT(w.CurrentSpread(Stance{false, true, false}), w.CurrentSpread(Stance{false, false, true}));
}

TEST_F(WeaponSetTest, TheLatestShotsTimeIsKeptForListeningNpcs) {
    WeaponStats quiet = Precise(4);
    quiet.silent = true;
    Build(4, {quiet, Precise(2)});
    Frames(10);
    rig.weapons->PullTrigger();
    EXPECT_FLOAT_EQ(Held().shootStartTime, Now());
    EXPECT_TRUE(Held().silentShots);
    HoldFire(true);
    Frames(3);
    HoldFire(false);
    Frames(3);
    // Now() - 3 * kFrame is the clock at the moment the button was let go. The tolerance is far
    // below a frame's 0.0167 s, so a time one frame off fails.
    EXPECT_NEAR(Held().fireReleaseTime, Now() - 3 * kFrame, 1e-4);
}

TEST_F(WeaponSetTest, AMeleeBlowReachesOnlyAnArmsLength) {
    Build();
    TestNpc nearNpc = Npc("Near", {0, 0.8f, 1.5f}, 2);
    Frames(1);
    engine.input.TapButton("Melee");
    Frames(1);
    EXPECT_FLOAT_EQ(nearNpc.damage->hitPoints, 100 - rig.weapons->meleeDamage);
    nearNpc.object->transform.SetPosition({0, 0.8f, 4});
    // A second passes before the next blow. The hit points must then equal those after the first
    // one, since 4 m is out of reach.
    Frames(60);
    engine.input.TapButton("Melee");
    Frames(1);
    EXPECT_FLOAT_EQ(nearNpc.damage->hitPoints, 100 - rig.weapons->meleeDamage);
}

TEST_F(WeaponSetTest, ADeadPlayerNoLongerFires) {
    Build();
    rig.controller->ApplyDamage(500);
    // Both calls go straight to the set and not through a button, so it has to refuse them itself;
    // disabled input would not be enough.
    EXPECT_FALSE(rig.weapons->PullTrigger());
    EXPECT_FALSE(rig.weapons->ThrowGrenade());
}

}  // namespace
}  // namespace velmora::testing

namespace velmora::testing {
namespace {

// Auto-fire, for a set that follows the player's setting: shots go off by themselves only while a
// living NPC is in the sights with nothing in between, and only while the setting is on.
struct AutoFireCase {
    // Becomes the end of the test's name, so it has to be unique and made of letters, digits or
    // underscores.
    const char* what;
    int setting;  // -1: nothing stored
    bool wallBetween;
    bool aside;  // the NPC stands off the sights' line
    bool fires;
};

class AutoFire : public WeaponSetTest, public ::testing::WithParamInterface<AutoFireCase> {};

TEST_P(AutoFire, ShootsOnlyAtALivingNpcInPlainSightWhileTheSettingIsOn) {
    const AutoFireCase& c = GetParam();
    if (c.setting >= 0) engine.settings().SetInt(WeaponSet::kAutoFireKey, c.setting);
    Build();
    rig.weapons->autoFireSetting = true;
    // 4 m to the side at a distance of 10 m is about 22 degrees off the line of sight.
    TestNpc target = c.aside ? Npc("Target", {4, 0.17f, 10}, 2, 100) : Target();
    if (c.wallBetween) Box("Wall", {0, 1.5f, 5}, {3, 3, 0.2f}, Layers::Environment);
    const int before = Held().bulletsLeft;
    // The fire button is not touched, so a round that leaves the magazine was fired by the set
    // itself.
    Frames(20);
    EXPECT_EQ(Held().bulletsLeft < before, c.fires);
    EXPECT_EQ(target.damage->hitPoints < 100, c.fires);
}

INSTANTIATE_TEST_SUITE_P(Cases, AutoFire,
                         ::testing::Values(AutoFireCase{"OnByDefault", -1, false, false, true},
                                           AutoFireCase{"SwitchedOff", 0, false, false, false},
                                           AutoFireCase{"BehindAWall", 1, true, false, false},
                                           AutoFireCase{"BesideTheSights", 1, false, true, false}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(WeaponSetTest, AutoFireStopsAtTheKill) {
    Build();
    rig.weapons->autoFireSetting = true;
    // One head shot of 62.5 kills at 20 hit points, well within the first 30 frames, so the next
    // 30 must not cost a round.
    TestNpc target = Target(20);
    Frames(30);
    EXPECT_TRUE(target.damage->dead);
    const int left = Held().bulletsLeft;
    Frames(30);
    EXPECT_EQ(Held().bulletsLeft, left);
}

}  // namespace
}  // namespace velmora::testing
