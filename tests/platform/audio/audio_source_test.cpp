// Tests of sound sources: what reaches the backend, how long a sound plays, and when it stops.
#include "platform/audio/audio_source.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/audio/audio_system.h"
#include "platform/audio/null_audio_backend.h"
#include "platform/core/engine.h"

namespace velmora {
namespace {

// Plays sound sources through a real engine and audio system, with a null backend that records
// what it is told. A source's Play or PlayOneShot reaches the backend as a recorded play with its
// own voice id; later frames add updates or let the sound run out, and stopping records the voice
// id again. The tests compare those records with what the source and the system say is still
// playing. The audio system has to be installed on the engine before a source can sound.
AudioClipPtr Clip(const char* name, float length) {
    return std::make_shared<AudioClip>(AudioClip{name, length, {}});
}

class AudioSourceTest : public testing::Test {
  protected:
    // The clip and playOnAwake are set inside the builder, because a source created to play on
    // awake needs both before it becomes active. The clip is moved out of the argument, so the
    // builder may run only once.
    AudioSource* Source(AudioClipPtr clip = nullptr, bool playOnAwake = false) {
        return engine
            .Instantiate([&](Engine& e) {
                GameObject* o = e.CreateObject("speaker");
                auto* s = o->AddComponent<AudioSource>();
                s->clip = std::move(clip);
                s->playOnAwake = playOnAwake;
                return o;
            })
            ->GetComponent<AudioSource>();
    }
    // Frames of 1/60 s until the source stops playing; -1 when it still plays after `limit`.
    int FramesUntilSilent(const AudioSource& source, int limit = 1000) {
        for (int frame = 1; frame <= limit; ++frame) {
            engine.Frame(1.0f / 60);
            if (!source.isPlaying()) return frame;
        }
        return -1;
    }

    // The order of these members matters: Install uses the engine and the backend, so both must be
    // constructed before it.
    Engine engine;
    std::shared_ptr<NullAudioBackend> backend = std::make_shared<NullAudioBackend>();
    std::shared_ptr<AudioSystem> audio = AudioSystem::Install(engine, backend);
};

TEST_F(AudioSourceTest, PlayHandsTheSourcesSettingsToTheBackend) {
    AudioSource* source = Source(Clip("alert", 1));
    source->volume = 0.7f;
    source->pitch = 0.95f;
    source->spatialBlend = 1;
    source->maxDistance = 10;
    source->rolloffMode = RolloffMode::Linear;
    source->transform().SetPosition({3, 0, 4});
    source->Play();

    ASSERT_EQ(backend->plays().size(), 1u);
    const auto& played = backend->plays()[0];
    EXPECT_EQ(played.clip, "alert");
    EXPECT_FLOAT_EQ(played.params.volume, 0.7f);
    EXPECT_FLOAT_EQ(played.params.pitch, 0.95f);
    EXPECT_EQ(played.params.spatialBlend, 1);
    EXPECT_EQ(played.params.maxDistance, 10);
    EXPECT_EQ(played.params.rolloff, RolloffMode::Linear);
    EXPECT_EQ(played.params.position, Vec3(3, 0, 4));
    EXPECT_FALSE(played.params.loop);
    EXPECT_TRUE(source->isPlaying());
}

// The expected frame is length / |pitch| * 60: a clip of 1 s at pitch -2 is silent at frame 30.
// Pitch 0 never gets to the end, hence -1. A clip of length 0 gives 1, not 0, because the source
// is first asked after one frame.
struct LengthCase {
    float length;
    float pitch;
    int silentAtFrame;  // at 60 frames a second; -1 for never
};

class PlayLength : public AudioSourceTest, public testing::WithParamInterface<LengthCase> {};

TEST_P(PlayLength, PlaysForTheClipsLengthOverPitchInRealTime) {
    const LengthCase& c = GetParam();
    // Both rounds expect the same frame count, so a source timed by the scaled clock would fail at
    // scale 0 by never ending.
    for (float timeScale : {1.0f, 0.0f}) {
        SCOPED_TRACE(timeScale);
        engine.time.timeScale = timeScale;  // a paused game still finishes its sounds
        AudioSource* source = Source(Clip("clip", c.length));
        source->pitch = c.pitch;
        source->Play();
        EXPECT_EQ(FramesUntilSilent(*source), c.silentAtFrame);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PlayLength,
                         testing::Values(LengthCase{1, 1, 60}, LengthCase{1, 2, 30},
                                         LengthCase{0.5f, 0.5f, 60}, LengthCase{1, -2, 30},
                                         LengthCase{0.1f, 1, 6}, LengthCase{0, 1, 1}, LengthCase{1, 0, -1}));

TEST_F(AudioSourceTest, ALoopPlaysUntilStopped) {
    AudioSource* source = Source(Clip("engine", 0.5f));
    source->loop = true;
    source->Play();
    // 300 frames are 5 s, ten times the clip's length, so a sound that ended after one play would
    // be noticed.
    EXPECT_EQ(FramesUntilSilent(*source, 300), -1);
    EXPECT_TRUE(backend->plays()[0].params.loop);
    source->Stop();
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(backend->stops(), (std::vector<VoiceId>{backend->plays()[0].voice}));
}

TEST_F(AudioSourceTest, PlayAgainRestartsAndCutsTheOldSound) {
    AudioSource* source = Source(Clip("step", 1));
    source->Play();
    // 45 frames leave 15 of the first play. If the restart kept the old clock, the source would be
    // silent after 15 frames instead of 60.
    for (int i = 0; i < 45; ++i) engine.Frame(1.0f / 60);
    source->Play();
    ASSERT_EQ(backend->plays().size(), 2u);
    EXPECT_EQ(backend->stops(), (std::vector<VoiceId>{backend->plays()[0].voice}));
    EXPECT_NE(backend->plays()[0].voice, backend->plays()[1].voice);
    EXPECT_EQ(FramesUntilSilent(*source), 60) << "the restarted clip plays its full length";
}

// The source has no clip of its own: a one-shot brings its clip along. The second volume is 0.8 *
// 0.5 = 0.4. Both voices are counted by the system although isPlaying stays false, and 120 frames
// cover the horn's 2 s.
TEST_F(AudioSourceTest, OneShotsOverlapScaleTheVolumeAndDoNotCountAsPlaying) {
    AudioSource* source = Source();
    source->volume = 0.8f;
    auto horn = Clip("horn", 2);
    source->PlayOneShot(horn);
    source->PlayOneShot(horn, 0.5f);
    ASSERT_EQ(backend->PlayCount("horn"), 2);
    EXPECT_FLOAT_EQ(backend->plays()[0].params.volume, 0.8f);
    EXPECT_FLOAT_EQ(backend->plays()[1].params.volume, 0.4f);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(audio->PlayingVoiceCount(), 2);
    for (int i = 0; i < 120; ++i) engine.Frame(1.0f / 60);
    EXPECT_EQ(audio->PlayingVoiceCount(), 0);
}

TEST_F(AudioSourceTest, StopAlsoStopsOneShots) {
    AudioSource* source = Source(Clip("music", 10));
    source->Play();
    source->PlayOneShot(Clip("click", 1));
    source->Stop();
    EXPECT_EQ(backend->stops().size(), 2u);
    EXPECT_EQ(audio->PlayingVoiceCount(), 0);
}

TEST_F(AudioSourceTest, NothingPlaysWithoutAClipOrWhileInactive) {
    AudioSource* source = Source();
    source->Play();
    source->PlayOneShot(nullptr);
    source->clip = Clip("c", 1);
    source->gameObject().SetActive(false);
    source->Play();
    // The object is switched on again before the component is switched off, so each kind of
    // inactivity is tried alone.
    source->gameObject().SetActive(true);
    source->SetEnabled(false);
    source->Play();
    EXPECT_TRUE(backend->plays().empty());
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioSourceTest, PlayOnAwakePlaysWhenTheSourceBecomesActive) {
    AudioSource* awake = Source(Clip("ambience", 5), true);
    EXPECT_TRUE(awake->isPlaying());
    AudioSource* quiet = Source(Clip("vocal", 5), false);
    EXPECT_FALSE(quiet->isPlaying());

    GameObject* later = engine.Instantiate([](Engine& e) {
        GameObject* o = e.CreateObject("later");
        o->SetActive(false);
        // Only the clip is set, so this also relies on playOnAwake being on by default.
        o->AddComponent<AudioSource>()->clip = Clip("siren", 5);
        return o;
    });
    EXPECT_EQ(backend->PlayCount("siren"), 0);
    later->SetActive(true);
    EXPECT_EQ(backend->PlayCount("siren"), 1);
}

TEST_F(AudioSourceTest, SwitchingTheObjectOffOrDestroyingItStopsItsSounds) {
    AudioSource* first = Source(Clip("a", 5));
    first->Play();
    first->PlayOneShot(Clip("b", 5));
    first->gameObject().SetActive(false);
    EXPECT_EQ(backend->stops().size(), 2u);
    EXPECT_FALSE(first->isPlaying());

    AudioSource* second = Source(Clip("c", 5));
    second->Play();
    engine.Destroy(&second->gameObject());
    // The frame lets the destruction take effect; the third stop is the clip of the second source.
    engine.Frame(1.0f / 60);
    EXPECT_EQ(backend->stops().size(), 3u);
    EXPECT_EQ(audio->PlayingVoiceCount(), 0);
    engine.Frame(1.0f / 60);  // nothing refers to the destroyed source any more
}

TEST_F(AudioSourceTest, MutePlaysSilentlyAndIsFollowedWhilePlaying) {
    AudioSource* source = Source(Clip("taunt", 5));
    source->mute = true;
    source->Play();
    EXPECT_EQ(backend->plays()[0].params.volume, 0);
    EXPECT_TRUE(source->isPlaying());
    source->mute = false;
    // Changes made during play are sent by the frame, not by the assignment. The volume goes from
    // 0 to the source's own 1, and the next frame sends nothing.
    engine.Frame(1.0f / 60);
    ASSERT_EQ(backend->updates().size(), 1u);
    EXPECT_EQ(backend->updates()[0].params.volume, 1);
    engine.Frame(1.0f / 60);
    EXPECT_EQ(backend->updates().size(), 1u) << "nothing changed, nothing sent";
}

TEST_F(AudioSourceTest, AMovingSourceIsFollowed) {
    AudioSource* source = Source(Clip("footsteps", 5));
    source->spatialBlend = 1;
    source->Play();
    source->transform().SetPosition({0, 0, 7});
    engine.Frame(1.0f / 60);
    ASSERT_EQ(backend->updates().size(), 1u);
    EXPECT_EQ(backend->updates()[0].params.position, Vec3(0, 0, 7));
}

// No audio system is installed on this engine, so each call, including switching off and
// destroying the object, has to manage without one.
TEST(AudioSourceWithoutSystem, DoesNothingAndNeverCrashes) {
    Engine engine;
    GameObject* o = engine.CreateObject("speaker");
    auto* source = o->AddComponent<AudioSource>();
    source->clip = Clip("c", 1);
    source->Play();
    source->PlayOneShot(source->clip);
    EXPECT_FALSE(source->isPlaying());
    source->Stop();
    o->SetActive(false);
    engine.Destroy(o);
    engine.Frame(1.0f / 60);
}

}  // namespace
}  // namespace velmora
