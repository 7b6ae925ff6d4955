// NPC kinds: the game's own file, faults in a file, giving a kind to an NPC, and a zombie built
// from the file hunting the player in a small scene.
#include "ai/npc_kinds.h"
#include "shooter/movement_controller.h"

#include <gtest/gtest.h>

#include <ostream>

#include "ai_scene.h"

namespace velmora::testing {
namespace {

// Checks the way from JSON text to a living NPC. LoadNpcKinds reads a file and ParseNpcKinds a
// text; both give an NpcKinds, from which Find picks a kind by name or gives null, and BuildNpc
// turns that kind into a game object with its AI, attack, damage, agent and animator parts. Faults
// in the data don't stop the load: they go to the debug log, so a LogCapture has to exist before
// the parse whose messages it should hold. The last test puts a built zombie in a running scene
// and waits for it to hurt the player.
class AiNpcKindsTest : public AiScene {};

TEST_F(AiNpcKindsTest, TheGamesFileHoldsZombiesAndCriminalsWithUsableAnimators) {
    Debug::LogCapture log;
    const NpcKinds kinds = LoadNpcKinds();
    // The streamed message is evaluated only when the expectation fails, so front() is never
    // called on an empty list.
    EXPECT_TRUE(log.Lines().empty()) << log.Lines().front();
    for (const char* name : {"zombie", "criminal"}) {
        SCOPED_TRACE(name);
        const NpcKind* kind = kinds.Find(name);
        ASSERT_NE(kind, nullptr);
        ASSERT_TRUE(kind->animator);
        EXPECT_EQ(kind->animator->Check(), "");
        // Index 0 is a valid find, so the lookups are checked for at least 0, not for more than 0.
        for (const char* parameter : {"AnimState", "Attack", "Die"})
            EXPECT_GE(kind->animator->FindParameter(parameter), 0) << parameter;
        for (const char* state : {"idle", "walk", "run", "attack", "die"})
            EXPECT_GE(kind->animator->FindState(state), 0) << state;
        for (const char* sounds : {"footSteps", "tauntSnds", "alertSnds"}) {
            // Without this check an empty list would pass, because the loop below would have no
            // clip to test.
            ASSERT_FALSE(kind->Sounds(sounds).empty()) << sounds;
            for (const AudioClipPtr& clip : kind->Sounds(sounds)) EXPECT_GT(clip->length, 0) << clip->name;
        }
    }
    EXPECT_EQ(kinds.Find("ghost"), nullptr);
}

TEST_F(AiNpcKindsTest, ABuiltNpcCarriesItsKindsNumbersOnEveryPart) {
    const NpcKinds kinds = LoadNpcKinds();
    const NpcKind* zombie = kinds.Find("zombie");
    ASSERT_NE(zombie, nullptr);
    AI* ai = BuildNpc(engine, *zombie, "Zombie 1", {3, 0, 4}, AngleAxis(90, kUp));
    ASSERT_NE(ai, nullptr);
    GameObject& o = ai->gameObject();
    EXPECT_EQ(o.name, "Zombie 1");
    EXPECT_EQ(o.layer, Layers::Enemy);
    EXPECT_EQ(o.transform.position(), (Vec3{3, 0, 4}));
    // DeltaAngle gives the wrapped difference, so a yaw read back as -270 would count as 90 too.
    // The tolerance absorbs rounding in the conversion from quaternion to Euler angles.
    EXPECT_NEAR(Mathf::DeltaAngle(0, o.transform.eulerAngles().y), 90, 1e-3f);

    EXPECT_TRUE(ai->huntPlayer);
    EXPECT_EQ(ai->factionNum, 2);
    // Faster than the player walks and slower than the player sprints: a zombie presses a
    // walking player, and a sprint still gets away.
    EXPECT_GT(ai->runSpeed, MovementController{}.walkSpeed);
    // Both bounds come from a default MovementController, so a change to its default speeds can
    // fail this test with the kinds file untouched.
    EXPECT_LT(ai->runSpeed, MovementController{}.sprintSpeed);
    EXPECT_FLOAT_EQ(ai->shootRange, 2.0f);
    EXPECT_FLOAT_EQ(ai->shootAngle, 25);
    EXPECT_FLOAT_EQ(ai->eyeHeight, 1.62f);
    EXPECT_EQ(ai->footSteps, zombie->Sounds("footSteps"));
    EXPECT_EQ(ai->alertSnds.size(), 2u);

    const auto* attack = o.GetComponent<NpcAttack>();
    ASSERT_NE(attack, nullptr);
    // Damage is balance tuning: the built NPC carries whatever the kind's data says.
    double damageSetting = -1;
    // The kind holds its attack settings as field and value pairs. If none is named "damage",
    // damageSetting stays -1 and the check for a positive value fails; if two are, the last one
    // counts.
    for (const NpcSetting& setting : zombie->attack)
        if (setting.field == "damage") damageSetting = setting.value;
    EXPECT_GT(damageSetting, 0);
    EXPECT_FLOAT_EQ(attack->damage, static_cast<float>(damageSetting));
    EXPECT_FLOAT_EQ(attack->range, 2.6f);
    EXPECT_EQ(attack->bulletsPerClip, 0);
    const auto* damage = o.GetComponent<NpcDamage>();
    ASSERT_NE(damage, nullptr);
    EXPECT_FLOAT_EQ(damage->hitPoints, 120);
    ASSERT_TRUE(damage->headCollider);
    // The NPC's root is named "Zombie 1", so the head collider sits on an object of its own, while
    // the body capsule below is found on the root.
    EXPECT_EQ(damage->headCollider->gameObject().name, "Head");
    const auto* agent = o.GetComponent<NavMeshAgent>();
    ASSERT_NE(agent, nullptr);
    EXPECT_FLOAT_EQ(agent->radius, 0.4f);
    EXPECT_FLOAT_EQ(agent->angularSpeed, 300);
    const auto* body = o.GetComponent<CapsuleCollider>();
    ASSERT_NE(body, nullptr);
    EXPECT_FLOAT_EQ(body->radius(), 0.35f);
    ASSERT_TRUE(ai->objectWithAnims);
    const auto* animator = ai->objectWithAnims->GetComponent<Animator>();
    ASSERT_NE(animator, nullptr);
    EXPECT_EQ(animator->controller, zombie->animator);

    // The criminal's gun has a magazine, filled.
    const NpcKind* criminal = kinds.Find("criminal");
    ASSERT_NE(criminal, nullptr);
    AI* gunman = BuildNpc(engine, *criminal, "Gunman", {0, 0, 0});
    EXPECT_FALSE(gunman->huntPlayer);
    EXPECT_EQ(gunman->GetComponent<NpcAttack>()->bulletsPerClip, 12);
    EXPECT_EQ(gunman->GetComponent<NpcAttack>()->bulletsLeft, 12);
    // Its gunfire is heard from where it stands; a zombie's bite makes no gunshot.
    const auto* gun = gunman->GetComponent<NpcAttack>();
    ASSERT_NE(gun->fireSnd, nullptr);
    EXPECT_EQ(gun->fireSnd->name, "criminal_shot");
    ASSERT_TRUE(gun->fireFx);
    EXPECT_EQ(&gun->fireFx->gameObject(), &gunman->gameObject());
    EXPECT_EQ(gun->fireFx->spatialBlend, 1);
    // Here attack still points to the zombie's component from above, not the gunman's.
    EXPECT_EQ(attack->fireSnd, nullptr);
    EXPECT_FALSE(attack->fireFx);
}

// One faulty kinds text and what should come of it. Each json must define a kind "thug" with a
// runSpeed of 4.5, because the test body looks up both whatever the fault is.
struct FaultCase {
    const char* name;
    const char* json;
    const char* logged;  // a fragment of the line that says what is wrong
    std::function<void(const NpcKind&, const AI&)> check;
    // GoogleTest finds this by argument-dependent lookup and prints the case's name in place of
    // its raw bytes.
    friend void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }
};

// AiScene already brings the GoogleTest base class, so only the parameter interface is added;
// TestWithParam would bring that base in a second time.
class AiNpcKindFaults : public AiScene, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(AiNpcKindFaults, AFaultIsLoggedWithItsKindAndTheRestOfTheKindStillApplies) {
    const FaultCase& c = GetParam();
    Debug::LogCapture log;
    const NpcKinds kinds = ParseNpcKinds(c.json, std::filesystem::path(VELMORA_ASSETS_DIR));
    // One matching fragment is enough, so a case may hold further faults that are checked only by
    // their effect.
    EXPECT_TRUE(log.Contains(c.logged)) << (log.Lines().empty() ? "(nothing logged)" : log.Lines().front());
    const NpcKind* k = kinds.Find("thug");
    // The fault must not cost the whole kind, and BuildNpc below dereferences this pointer.
    ASSERT_NE(k, nullptr);
    AI* ai = BuildNpc(engine, *k, "Thug", {0, 0, 0});
    EXPECT_FLOAT_EQ(ai->runSpeed, 4.5f);  // the good value beside the fault
    c.check(*k, *ai);
}

// The lambda at the end makes each case's name part of its test name, so names must be unique and
// hold no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    AiFaults, AiNpcKindFaults,
    ::testing::Values(
        FaultCase{"UnknownField", R"({"kinds": {"thug": {"brain": {"runSpeed": 4.5, "flySpeed": 9}}}})",
                  "thug.brain: has no field \"flySpeed\"",
                  [](const NpcKind& k, const AI&) { EXPECT_EQ(k.brain.size(), 1u); }},
        FaultCase{
            "WrongKindOfValue",
            R"({"kinds": {"thug": {"brain": {"runSpeed": 4.5, "huntPlayer": "yes", "factionNum": 2.5}}}})",
            "\"huntPlayer\" must be true or false",
            [](const NpcKind&, const AI& a) {
                EXPECT_FALSE(a.huntPlayer);
                // The 2.5 is neither rounded nor cut to 2: a value of the wrong type is dropped
                // and the field stays at 1.
                EXPECT_EQ(a.factionNum, 1);
            }},
        FaultCase{"OutOfRange",
                  R"({"kinds": {"thug": {"brain": {"runSpeed": 4.5, "tauntChance": 3, "walkSpeed": -2}}}})",
                  "\"tauntChance\" is outside 0..1; it is taken as 1",
                  [](const NpcKind&, const AI& a) {
                      EXPECT_FLOAT_EQ(a.tauntChance, 1);
                      // Unlike a value of the wrong type, a number out of range is moved to the
                      // nearest limit: 3 becomes 1 and -2 becomes 0.
                      EXPECT_FLOAT_EQ(a.walkSpeed, 0);
                  }},
        FaultCase{"UnlistedClip",
                  R"({"clips": {"grunt": 1.2}, "kinds": {"thug": {"brain": {"runSpeed": 4.5},
                      "sounds": {"tauntSnds": ["grunt", "sneeze"], "jokeFx": "grunt"}}}})",
                  "names the clip \"sneeze\", which \"clips\" does not list",
                  [](const NpcKind&, const AI& a) {
                      // Only "sneeze" is dropped from the two names. A failed assertion leaves
                      // this lambda, which protects the index 0 below.
                      ASSERT_EQ(a.tauntSnds.size(), 1u);
                      EXPECT_EQ(a.tauntSnds[0]->name, "grunt");
                      EXPECT_FLOAT_EQ(a.tauntSnds[0]->length, 1.2f);
                      ASSERT_TRUE(a.jokeFx);
                      // Naming "grunt" in two fields must give the same clip in both.
                      EXPECT_EQ(a.jokeFx, a.tauntSnds[0]);
                  }},
        FaultCase{
            "MissingAnimator",
            R"({"kinds": {"thug": {"brain": {"runSpeed": 4.5}, "animator": "animators/nothing.json"}}})",
            "cannot read the animator",
            [](const NpcKind& k, const AI& a) {
                EXPECT_FALSE(k.animator);
                // The Animator component is there even without a controller, so it can be
                // dereferenced here.
                EXPECT_FALSE(a.objectWithAnims->GetComponent<Animator>()->controller);
            }},
        FaultCase{"UnknownSoundField",
                  R"({"kinds": {"thug": {"brain": {"runSpeed": 4.5}, "sounds": {"burps": []}}}})",
                  "has no sound field \"burps\"",
                  [](const NpcKind& k, const AI&) { EXPECT_TRUE(k.sounds.empty()); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AiNpcKindsTest, TextThatIsNoKindsFileGivesNoKindsAndSaysSo) {
    // The texts fail at different depths: no JSON at all, JSON that is not an object, and an
    // object without "kinds".
    for (const char* text : {"not json", "[1, 2]", R"({"clips": {}})"}) {
        // A new capture for each text keeps an earlier text's message from satisfying a later
        // check.
        Debug::LogCapture log;
        EXPECT_TRUE(ParseNpcKinds(text, ".").kinds.empty()) << text;
        EXPECT_FALSE(log.Lines().empty()) << text;
    }
    Debug::LogCapture log;
    EXPECT_TRUE(LoadNpcKinds("/nonexistent/npcs.json").kinds.empty());
    EXPECT_TRUE(log.Contains("Cannot read the NPC kinds file"));
}

TEST_F(AiNpcKindsTest, AZombieFromTheFileHuntsThePlayerDown) {
    Ground();
    Bake();
    Player({0, 0, 20});
    const NpcKind* zombie = GameKinds().Find("zombie");
    ASSERT_NE(zombie, nullptr);
    // Set before Npc is called, which receives only a name and a place.
    kind = *zombie;
    AI* ai = Npc("Zombie", {0, 0, -20});
    const float health = rig.controller->hitPoints;
    // The run stops at the first loss of health, so the distance below is measured at the moment
    // of the hit. With this kind's shootRange of 2 the limit is 2.1.
    ASSERT_TRUE(RunUntil(25, [&] { return rig.controller->hitPoints < health; }));
    EXPECT_LT(Across(ai->transform().position(), PlayerFeet()), ai->shootRange + 0.1f);
    EXPECT_EQ(ai->AnimatorComponent->GetCurrentAnimatorStateInfo(0).name.empty(), false);
    // The counts are added up because any one of the clips will do, here and for the steps.
    EXPECT_GT(sound->PlayCount("zombie_scream_1") + sound->PlayCount("zombie_scream_2"), 0);
    EXPECT_GT(sound->PlayCount("zombie_step_1") + sound->PlayCount("zombie_step_2") +
                  sound->PlayCount("zombie_step_3"),
              0);
}

}  // namespace
}  // namespace velmora::testing
