// The mission briefing's typing and the kill feedback popups and pulse.
#include <gtest/gtest.h>

#include "level/kill_feedback.h"
#include "level/objective_script.h"
#include "platform/core/engine.h"

namespace velmora {
namespace {

constexpr float kFrame = 1.0f / 60;

// The fixture holds a fresh engine for each test. Nothing exists in it until Build runs, so a test
// builds the briefing first and then steps frames by hand.
class BriefingTest : public ::testing::Test {
  protected:
    // The briefing panel as the gameplay scene builds it, for the stored mission.
    objectiveScript* Build(int mission, std::string sceneText = "") {
        // The mission number reaches the script only through this stored setting, not as an
        // argument or a field.
        engine.settings().SetInt("Levels", mission);
        objectiveScript* script = nullptr;
        engine.Instantiate([&](Engine& e) {
            GameObject* panel = e.CreateObject("Briefing");
            // The panel starts hidden, so the first frame of the script has to show it; the typing
            // test checks that.
            panel->SetActive(false);
            GameObject* director = e.CreateObject("Objective");
            script = director->AddComponent<objectiveScript>();
            script->objectivePanel = panel;
            script->textComp = e.CreateObject("Text", panel)->AddComponent<Text>();
            script->textComp->text = sceneText;
            script->ok = e.CreateObject("OK", panel)->AddComponent<Button>();
            script->ok->interactable = false;
            // A second Build in the same test replaces this pointer, so later checks on the sound
            // concern the newest script only.
            sound = e.CreateObject("TypingSound");
            sound->SetActive(false);
            script->typingSound = sound;
            return director;
        });
        return script;
    }
    Engine engine;
    GameObject* sound = nullptr;
};

TEST_F(BriefingTest, MissionsOneEightAndTenShareTheZombieBriefing) {
    const auto zombies = objectiveScript::BriefingOf(1);
    ASSERT_TRUE(zombies);
    EXPECT_EQ(zombies->size(), 105u);
    EXPECT_EQ(objectiveScript::BriefingOf(8), zombies);
    EXPECT_EQ(objectiveScript::BriefingOf(10), zombies);
    EXPECT_NE(objectiveScript::BriefingOf(2), zombies);
    for (int mission : {0, 11, 20, 21}) EXPECT_FALSE(objectiveScript::BriefingOf(mission)) << mission;
}

// The first letter appears in the first frame. Letter 104 follows 103 pauses of 0.05 s later,
// which is 5.15 s or 309 frames of a sixtieth.
TEST_F(BriefingTest, TypesLetterByLetterAndEnablesOkOneLetterBeforeTheEnd) {
    objectiveScript* s = Build(1);
    engine.Frame(kFrame);
    EXPECT_TRUE(s->objectivePanel->activeSelf());
    EXPECT_TRUE(sound->activeSelf());
    EXPECT_EQ(s->textComp->text, "Z");
    EXPECT_EQ(s->letterCount, 105);
    // 104 letters at 0.05 s each: the OK button comes with the 104th, 5.15 s after the first.
    for (int f = 0; f < 308; ++f) engine.Frame(kFrame);
    // After 308 frames, about 5.13 s, the 104th letter is still one frame away.
    EXPECT_FALSE(s->ok->interactable);
    engine.Frame(kFrame);
    // One frame more than the 309 needed leaves room for rounding in the summed frame times.
    engine.Frame(kFrame);
    EXPECT_EQ(s->i, 104);
    EXPECT_TRUE(s->ok->interactable);
    EXPECT_FALSE(sound->activeSelf());
    // The last letter is due 5.2 s after the first, at frame 312; these ten frames reach 320.
    for (int f = 0; f < 10; ++f) engine.Frame(kFrame);
    EXPECT_EQ(s->textComp->text, *objectiveScript::BriefingOf(1));
}

// Missions 14 and 15 take their text from the scene. For "Go" one letter before the end is the
// first letter, so OK comes at once; for "X" it would be before any letter, so that moment never
// comes.
TEST_F(BriefingTest, ShortTextsAndTheSceneTextOfLaterMissions) {
    objectiveScript* two = Build(14, "Go");
    engine.Frame(kFrame);
    EXPECT_TRUE(two->ok->interactable);  // right after the first letter
    EXPECT_EQ(two->textComp->text, "G");

    objectiveScript* one = Build(15, "X");
    for (int f = 0; f < 30; ++f) engine.Frame(kFrame);
    EXPECT_EQ(one->textComp->text, "X");
    EXPECT_FALSE(one->ok->interactable);
    EXPECT_TRUE(sound->activeSelf());  // never silenced by itself
}

TEST_F(BriefingTest, OkSilencesTheTypingButTheTextGoesOn) {
    objectiveScript* s = Build(3);
    engine.Frame(kFrame);
    s->okButton();
    EXPECT_FALSE(sound->activeSelf());
    // Ten seconds at 0.05 s a letter leave time for about 200 letters.
    for (int f = 0; f < 600; ++f) engine.Frame(kFrame);
    EXPECT_EQ(s->textComp->text, *objectiveScript::BriefingOf(3));
}

// Each scene has its own engine, so two popups never share a clock. The popup is created hidden,
// and the test decides when its count starts by showing it.
template <class Popup>
struct PopupScene {
    Engine engine;
    Popup* popup = nullptr;
    PopupScene() {
        engine.Instantiate([&](Engine& e) {
            GameObject* o = e.CreateObject("Popup");
            o->SetActive(false);
            popup = o->AddComponent<Popup>();
            popup->points = e.CreateObject("Points", o)->AddComponent<Text>();
            return o;
        });
    }
};

TEST(ScorePopupTest, CountsUpToItsTargetAndHidesItself) {
    struct Case {
        bool headShot;
        int target;
        int hideFrame;
    };
    // The frames to hide are 72 (1.2 s) for a kill and 78 (1.3 s) for a head shot, although both
    // counts are complete by 0.6 s.
    for (const Case& c : {Case{false, 10, 72}, Case{true, 20, 78}}) {
        PopupScene<PointsCount> kill;
        PopupScene<HeadShootPointsCountAnimation> head;
        Engine& engine = c.headShot ? head.engine : kill.engine;
        // The two popup types differ, so one side is cast to the common base to give the
        // conditional expression a single type.
        ScorePopup* popup = c.headShot ? static_cast<ScorePopup*>(head.popup) : kill.popup;
        popup->gameObject().SetActive(true);
        EXPECT_EQ(popup->points->text, "+1");
        for (int f = 0; f < 36; ++f) engine.Frame(kFrame);  // 0.6 s
        EXPECT_EQ(popup->points->text, "+" + std::to_string(c.target));
        int hiddenAt = 36;
        // The count starts at the 36 frames already run; the limit of 200 ends the loop if the
        // popup stays shown, and the comparison below then fails.
        while (popup->gameObject().activeSelf() && hiddenAt < 200) {
            engine.Frame(kFrame);
            ++hiddenAt;
        }
        EXPECT_EQ(hiddenAt, c.hideFrame);
    }
}

TEST(ScorePopupTest, ALongFrameJumpsToTheTargetAndPauseHoldsTheCount) {
    PopupScene<PointsCount> scene;
    scene.popup->gameObject().SetActive(true);
    // One frame of 0.3 s lands on 5 and the second on 10, so the count follows elapsed time and
    // not the number of frames.
    scene.engine.Frame(0.3f);
    EXPECT_EQ(scene.popup->points->text, "+5");
    scene.engine.time.timeScale = 0;
    // These frames last over 3 s, longer than the popup's 1.2 s, so a popup running on unscaled
    // time would have counted on and hidden itself.
    for (int f = 0; f < 200; ++f) scene.engine.Frame(kFrame);
    EXPECT_EQ(scene.popup->points->text, "+5");
    EXPECT_TRUE(scene.popup->gameObject().activeSelf());
    scene.engine.time.timeScale = 1;
    scene.engine.Frame(0.3f);
    EXPECT_EQ(scene.popup->points->text, "+10");
    EXPECT_TRUE(scene.popup->gameObject().activeSelf());  // 0.6 s of game time shown, of 1.2
}

TEST(FlasherTest, PulsesFromGreyToYellowAndBack) {
    Engine engine;
    GameObject* o = engine.CreateObject("Highlight");
    auto* image = o->AddComponent<Text>();
    auto* f = o->AddComponent<flasher>();
    f->m_Graphic = image;
    f->speed = 1;
    for (int i = 0; i < 60; ++i) engine.Frame(kFrame);  // t = 1: yellow
    EXPECT_NEAR(image->color.r, 1.0f, 1e-3);
    EXPECT_NEAR(image->color.g, 235.0f / 255, 1e-3);
    for (int i = 0; i < 60; ++i) engine.Frame(kFrame);  // t = 2: grey again
    EXPECT_NEAR(image->color.r, 0.5f, 1e-3);
    f->speed = 0;
    engine.Frame(kFrame);
    EXPECT_NEAR(image->color.g, 0.5f, 1e-6);
    f->m_Graphic = nullptr;
    // Red is neither end of the pulse, so a write by the flasher would show.
    image->color = Color::Red();
    engine.Frame(kFrame);
    EXPECT_EQ(image->color, Color::Red());  // no graphic set: nothing pulses
}

}  // namespace
}  // namespace velmora
