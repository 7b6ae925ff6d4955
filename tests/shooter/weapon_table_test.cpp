// The weapon table: the game's assets/weapons.json and what a faulty table turns into.
#include "shooter/weapon_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/core/log.h"

namespace velmora {
namespace {

std::string ReadAssets(const std::string& name) {
    std::ifstream in(std::filesystem::path(VELMORA_ASSETS_DIR) / name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class WeaponTableTest : public ::testing::Test {
  protected:
    // The console is silenced just for the test's duration; LogCapture still receives the lines.
    WeaponTableTest() { Debug::SetConsoleEnabled(false); }
    ~WeaponTableTest() override { Debug::SetConsoleEnabled(true); }
};

TEST_F(WeaponTableTest, TheGamesTableHoldsTheFourShopWeaponsThePistolAndGrenades) {
    Debug::LogCapture log;
    const WeaponTable table = ParseWeaponTable(std::string_view(ReadAssets("weapons.json")));
    // The message after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(log.Lines().empty()) << log.Lines().front();
    ASSERT_EQ(table.weapons.size(), 5u);
    for (int number : {4, 3, 6, 7, 2}) EXPECT_NE(table.Find(number), nullptr) << number;
    EXPECT_EQ(table.Find(4)->name, "MP5");
    EXPECT_EQ(table.Find(3)->name, "SHOTGUN");
    EXPECT_EQ(table.Find(6)->name, "SNIPER");
    EXPECT_EQ(table.Find(7)->name, "M4");
    EXPECT_EQ(table.Find(2)->name, "M1911");
    // What sets them apart in play.
    EXPECT_GT(table.Find(3)->pellets, 1);
    EXPECT_TRUE(table.Find(6)->zoomForcesFirstPerson);
    EXPECT_LT(table.Find(6)->zoomFov, table.Find(7)->zoomFov);
    EXPECT_FALSE(table.Find(2)->automatic);
    EXPECT_TRUE(table.Find(4)->automatic);
    EXPECT_GT(table.Find(6)->damage, 100);
    EXPECT_GT(table.Find(7)->range, table.Find(4)->range);
    for (const WeaponStats& w : table.weapons) {
        EXPECT_GT(w.reloadTime, 0) << w.name;
        EXPECT_GE(w.magazine, 1) << w.name;
    }
    EXPECT_EQ(table.grenade.count, 3);
    EXPECT_GT(table.grenade.radius, 0);
    // Every weapon sounds like itself; each named sound has a length.
    for (const WeaponStats& w : table.weapons) {
        for (const std::string* clip : {&w.fireSound, &w.reloadSound, &w.emptySound}) {
            // Clip gives null for a name without a usable length, so this also catches a sound
            // that a weapon names but the clip list lacks.
            AudioClipPtr c = table.Clip(*clip);
            ASSERT_NE(c, nullptr) << w.name << " " << *clip;
            EXPECT_GT(c->length, 0);
        }
        for (const WeaponStats& other : table.weapons) {
            // Compared by address, so that a weapon is not held against itself.
            if (&other != &w) {
                EXPECT_NE(w.fireSound, other.fireSound);
            }
        }
    }
    ASSERT_NE(table.Clip(table.grenade.explosionSound), nullptr);
}

TEST_F(WeaponTableTest, ASoundWithoutALengthIsNotPlayedAndSaysSo) {
    Debug::LogCapture log;
    // Three different mistakes: a sound missing from the clip list, a number where a name belongs,
    // and a clip with a negative length. None of them costs the weapon its place in the table.
    const WeaponTable table = ParseWeaponTable(std::string_view(R"({"weapons": [
        {"number": 4, "name": "MP5", "fireSound": "shot_mp5", "reloadSound": "unlisted", "emptySound": 3}
    ], "clips": {"shot_mp5": 0.16, "broken": -1}})"));
    ASSERT_EQ(table.weapons.size(), 1u);
    const WeaponStats& w = table.weapons[0];
    ASSERT_NE(table.Clip(w.fireSound), nullptr);
    EXPECT_EQ(table.Clip(w.fireSound)->name, "shot_mp5");
    EXPECT_FLOAT_EQ(table.Clip(w.fireSound)->length, 0.16f);
    EXPECT_EQ(table.Clip(w.reloadSound), nullptr);
    EXPECT_EQ(table.Clip(w.emptySound), nullptr) << "a number is no clip name";
    EXPECT_EQ(table.Clip("broken"), nullptr);
    EXPECT_TRUE(log.Contains("\"unlisted\" has no length"));
    EXPECT_TRUE(log.Contains("clip \"broken\" needs a length"));
    EXPECT_TRUE(log.Contains("\"emptySound\" has the wrong kind of value"));
}

TEST_F(WeaponTableTest, MissingFieldsKeepTheirDefaultsAndOutOfRangeOnesAreBroughtInWithALogLine) {
    Debug::LogCapture log;
    // Two kinds of mistake with two outcomes. A number below its range is raised to the lowest
    // allowed value, as with -3 to 0 for damage; a value of the wrong type is ignored and the
    // default stays.
    const WeaponTable table = ParseWeaponTable(std::string_view(R"({"weapons": [
        {"number": 4, "name": "MP5", "damage": -3, "magazine": 0, "pellets": 0, "fireInterval": 0},
        {"number": 5, "damage": "lots", "automatic": 1}
    ]})"));
    ASSERT_EQ(table.weapons.size(), 2u);
    const WeaponStats& mp5 = *table.Find(4);
    EXPECT_FLOAT_EQ(mp5.damage, 0);
    EXPECT_EQ(mp5.magazine, 1);
    EXPECT_EQ(mp5.pellets, 1);
    EXPECT_FLOAT_EQ(mp5.fireInterval, 0.01f);
    EXPECT_FLOAT_EQ(mp5.reloadTime, WeaponStats{}.reloadTime);
    EXPECT_TRUE(log.Contains("weapon 0 (MP5): \"damage\" is below 0"));
    EXPECT_TRUE(log.Contains("weapon 0 (MP5): \"magazine\" is below 1; it is taken as 1"));
    const WeaponStats& five = *table.Find(5);
    EXPECT_FLOAT_EQ(five.damage, WeaponStats{}.damage);
    EXPECT_EQ(five.automatic, WeaponStats{}.automatic);
    EXPECT_TRUE(log.Contains("weapon 1: \"damage\" has the wrong kind of value"));
    // A 1 read as true could not be told from a default of true by the value alone; the log line
    // shows that it was rejected.
    EXPECT_TRUE(log.Contains("weapon 1: \"automatic\" has the wrong kind of value"));
    EXPECT_EQ(table.grenade, GrenadeStats{});
}

TEST_F(WeaponTableTest, WeaponsWithoutANumberOrWithARepeatedOneAreLeftOut) {
    Debug::LogCapture log;
    const WeaponTable table = ParseWeaponTable(std::string_view(R"({"weapons": [
        {"number": 4, "name": "First"}, {"number": 4, "name": "Second"}, {"name": "Nameless"},
        {"number": 2.5, "name": "Half"}, 7
    ]})"));
    // The first entry with a number wins. A number of 2.5 is not rounded to 2, and the bare 7 is
    // not a weapon at all.
    ASSERT_EQ(table.weapons.size(), 1u);
    EXPECT_EQ(table.weapons[0].name, "First");
    // The log counts places in the JSON array, including entries left out, so the line leads to
    // the right place in the text.
    EXPECT_TRUE(log.Contains("weapon 1 (Second) repeats weapon number 4"));
    EXPECT_TRUE(log.Contains("weapon 2 (Nameless) has no whole \"number\""));
    EXPECT_TRUE(log.Contains("weapon 3 (Half) has no whole \"number\""));
    EXPECT_TRUE(log.Contains("weapon 4 has no whole \"number\""));
}

TEST_F(WeaponTableTest, TextThatIsNotATableGivesNoWeapons) {
    // The first two are not valid JSON; the last two are, but are not objects.
    for (const char* text : {"", "{", "[1, 2]", "\"weapons\""}) {
        // A new capture for each text, so that one text's log line cannot stand in for another's.
        Debug::LogCapture log;
        const WeaponTable table = ParseWeaponTable(std::string_view(text));
        EXPECT_TRUE(table.weapons.empty()) << text;
        EXPECT_FALSE(log.Lines().empty()) << text;
    }
}

TEST_F(WeaponTableTest, GrenadeNumbersAreReadAndKeptInRange) {
    const WeaponTable table = ParseWeaponTable(
        std::string_view(R"({"weapons": [], "grenade": {"count": -1, "fuse": 2.5, "radius": 0}})"));
    // Values below the range are raised to its lowest value, -1 to 0 here and the radius from 0 to
    // 0.1, while the fuse of 2.5 passes unchanged.
    EXPECT_EQ(table.grenade.count, 0);
    EXPECT_FLOAT_EQ(table.grenade.fuse, 2.5f);
    EXPECT_FLOAT_EQ(table.grenade.radius, 0.1f);
}

TEST_F(WeaponTableTest, TheShareOfRaysThatMeetABodyFollowsTheCone) {
    EXPECT_FLOAT_EQ(HitShare(0, 15), 1);
    EXPECT_FLOAT_EQ(HitShare(0.2f, 15), 1);  // a disc of 5 cm inside the body
    // A cone far wider than the body: the body's share of the disc's area.
    const float radius = 15 * std::tan(20 * 3.14159265f / 180);
    EXPECT_NEAR(HitShare(20, 15), 0.7f * 1.8f / (3.14159265f * radius * radius), 0.01f);
    EXPECT_GT(HitShare(3, 10), HitShare(3, 20));
}

// Each weapon of the shop, in the order of its prices, is better than the cheaper ones at what
// its description promises, as a body 15 m away feels it.
TEST_F(WeaponTableTest, EachWeaponOfTheShopBeatsTheCheaperOnesWhereItIsMeantTo) {
    const WeaponTable table = ParseWeaponTable(std::string_view(ReadAssets("weapons.json")));
    const WeaponStats* mp5 = table.Find(4);
    const WeaponStats* shotgun = table.Find(3);
    const WeaponStats* sniper = table.Find(6);
    const WeaponStats* m4 = table.Find(7);
    ASSERT_TRUE(mp5 && shotgun && sniper && m4);
    auto hit = [](const WeaponStats* w) { return DamagePerShotAt(*w, kShopRangeMetres); };
    auto perSecond = [](const WeaponStats* w) { return DamagePerSecondAt(*w, kShopRangeMetres); };
    // "High Damge To Opponent Targets": a shell takes more off a body than any round of the MP5.
    EXPECT_GT(hit(shotgun), 3 * hit(mp5));
    // "Long Distance Targets and High Damage": more a shot than the shotgun, and the longest reach.
    EXPECT_GT(hit(sniper), hit(shotgun));
    EXPECT_GT(sniper->range, std::max({mp5->range, shotgun->range, m4->range}));
    // "Quick with more Ammo and More Weapon Range": beats the free MP5 on all three.
    EXPECT_GT(perSecond(m4), perSecond(mp5));
    EXPECT_GT(m4->magazine, mp5->magazine);
    EXPECT_GT(m4->range, mp5->range);
}

}  // namespace
}  // namespace velmora
