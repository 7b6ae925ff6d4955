// The SDL_mixer sound backend on SDL's dummy (and disk) audio driver, and the clips the build makes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <SDL.h>

#include "ai/ai.h"
#include "ai/npc_kinds.h"
#include "app/audio/sdl_mixer_backend.h"
#include "app/audio/sound_setup.h"
#include "app/runners/game_host.h"
#include "menus/hornsound.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/null_audio_backend.h"
#include "platform/core/log.h"
#include "scenes/scene_builder.h"
#include "scenes/scenes.h"
#include "shooter/npc_attack.h"
#include "shooter/weapon_behaviour.h"
#include "shooter/weapon_table.h"
#include "support/game_statics.h"
#include "support/temp_dir.h"

namespace velmora {
namespace {

using app::MixOf;
using app::SdlMixerBackend;
using app::SdlMixerOptions;
using app::StereoGain;

// Sets an environment variable for the life of the object, then puts the old value back.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    const char* name_;
    std::optional<std::string> old_;
};

// A mono 16-bit WAV of a 440 Hz tone.
void WriteTone(const std::filesystem::path& file, float seconds) {
    const uint32_t rate = 22050;
    const auto frames = static_cast<uint32_t>(seconds * rate);
    std::ofstream out(file, std::ios::binary);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    u32(36 + frames * 2);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(frames * 2);
    for (uint32_t i = 0; i < frames; ++i)
        u16(static_cast<uint16_t>(static_cast<int16_t>(12000 * std::sin(6.2831853 * 440 * i / rate))));
}

AudioClip ClipNamed(const std::string& name) {
    return AudioClip{name, 0, {}};
}

// The device plays in real time, so waiting for a clip to end takes real time too.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

VoiceParams Placed(Vec3 position, RolloffMode rolloff = RolloffMode::Logarithmic, float minDistance = 1,
                   float maxDistance = 20) {
    VoiceParams p;
    p.spatialBlend = 1;
    p.position = position;
    p.rolloff = rolloff;
    p.minDistance = minDistance;
    p.maxDistance = maxDistance;
    return p;
}

class SdlMixerBackendTest : public ::testing::Test {
  protected:
    SdlMixerBackendTest() : driver_("SDL_AUDIODRIVER", "dummy") {
        Debug::SetConsoleEnabled(false);
        WriteTone(dir / "tone.wav", 0.05f);
        WriteTone(dir / "long_tone.wav", 3.0f);
    }
    ~SdlMixerBackendTest() override { Debug::SetConsoleEnabled(true); }

    std::unique_ptr<SdlMixerBackend> Open(std::filesystem::path soundDir, int channels = 32) {
        SdlMixerOptions options;
        options.soundDir = std::move(soundDir);
        options.channels = channels;
        auto backend = std::make_unique<SdlMixerBackend>(options);
        EXPECT_TRUE(backend->deviceOpen()) << "the dummy driver should always open";
        return backend;
    }

    ScopedEnv driver_;
    test::TempDir dir;
    Debug::LogCapture log;
};

TEST_F(SdlMixerBackendTest, AGeneratedClipPlaysUntilItHasPlayedOut) {
    auto mixer = Open(app::DefaultSoundDir());
    mixer->Play(1, ClipNamed("click"), VoiceParams{});
    EXPECT_TRUE(mixer->IsPlaying(1));
    EXPECT_EQ(mixer->LoadedClipCount(), 1);
    EXPECT_TRUE(WaitUntil([&] { return !mixer->IsPlaying(1); })) << "a 0.12 s click never ended";
    EXPECT_FALSE(mixer->GainOf(1));
    EXPECT_TRUE(log.Lines().empty()) << log.Lines().front();
}

TEST_F(SdlMixerBackendTest, AClipIsLoadedOnceHoweverOftenItPlays) {
    auto mixer = Open(dir.path());
    // The repeated clip is the 3 s one, so that a busy machine cannot see its voices end before they
    // are asked about; the short clip is there only to be a second file.
    for (VoiceId v = 1; v <= 5; ++v) mixer->Play(v, ClipNamed("long_tone"), VoiceParams{});
    mixer->Play(6, ClipNamed("tone"), VoiceParams{});
    EXPECT_EQ(mixer->LoadedClipCount(), 2);
    for (VoiceId v = 1; v <= 5; ++v) EXPECT_TRUE(mixer->IsPlaying(v)) << "voice " << v;
}

TEST_F(SdlMixerBackendTest, ALoopPlaysOnPastItsEndUntilStopped) {
    auto mixer = Open(dir.path());
    VoiceParams loop;
    loop.loop = true;
    mixer->Play(1, ClipNamed("tone"), loop);
    mixer->Play(2, ClipNamed("tone"), VoiceParams{});
    ASSERT_TRUE(WaitUntil([&] { return !mixer->IsPlaying(2); })) << "the 0.05 s one-shot never ended";
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // two more lengths of the clip
    EXPECT_TRUE(mixer->IsPlaying(1));
    mixer->Stop(1);
    EXPECT_FALSE(mixer->IsPlaying(1));
    mixer->Stop(1);  // stopping again, or a voice never started, changes nothing
    mixer->Stop(99);
    EXPECT_FALSE(mixer->IsPlaying(1));
}

TEST_F(SdlMixerBackendTest, AClipThatCannotBeLoadedIsLoggedOnceAndStaysSilent) {
    struct Case {
        std::string name;
        std::string logged;
    };
    // The second name reaches a real file (the build's click) from outside the folder.
    const std::string outside = "../" + app::DefaultSoundDir().filename().string() + "/click";
    ASSERT_TRUE(std::filesystem::exists(app::DefaultSoundDir().parent_path() / (outside.substr(3) + ".wav")));
    const std::vector<Case> cases = {
        {"no_such_clip", "No sound file for the clip \"no_such_clip\""},
        {outside, "cannot name a sound file"},
        {"broken", "cannot be read"},
    };
    std::ofstream(dir / "broken.wav") << "not a sound";
    auto mixer = Open(dir.path());
    VoiceId voice = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.Clear();
        for (int i = 0; i < 3; ++i) {
            mixer->Play(voice, ClipNamed(c.name), VoiceParams{});
            EXPECT_FALSE(mixer->IsPlaying(voice));
            mixer->Stop(voice++);
        }
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_NE(log.Lines().front().find(c.logged), std::string::npos) << log.Lines().front();
        EXPECT_EQ(mixer->ClipSeconds(ClipNamed(c.name)), 0);
    }
    EXPECT_EQ(mixer->LoadedClipCount(), 0);
    // The silent clips do not hold up the ones that exist.
    mixer->Play(voice, ClipNamed("tone"), VoiceParams{});
    EXPECT_TRUE(mixer->IsPlaying(voice));
}

TEST_F(SdlMixerBackendTest, AClipWithItsOwnFileIsReadFromThatFile) {
    auto mixer = Open(dir.path() / "elsewhere");
    AudioClip clip{"voice_line", 3.0f, dir / "long_tone.wav"};
    mixer->Play(1, clip, VoiceParams{});
    EXPECT_TRUE(mixer->IsPlaying(1));
    EXPECT_NEAR(mixer->ClipSeconds(clip), 3.0f, 0.01f);
}

TEST_F(SdlMixerBackendTest, WithEveryChannelBusyTheOldestOneShotGivesWay) {
    auto mixer = Open(dir.path(), 3);
    VoiceParams loop;
    loop.loop = true;
    mixer->Play(1, ClipNamed("long_tone"), loop);
    mixer->Play(2, ClipNamed("long_tone"), VoiceParams{});
    mixer->Play(3, ClipNamed("long_tone"), VoiceParams{});
    mixer->Play(4, ClipNamed("long_tone"), VoiceParams{});  // takes voice 2's channel, not the loop's
    EXPECT_TRUE(mixer->IsPlaying(1));
    EXPECT_FALSE(mixer->IsPlaying(2));
    EXPECT_TRUE(mixer->IsPlaying(3));
    EXPECT_TRUE(mixer->IsPlaying(4));
    mixer->Stop(2);  // its old channel now plays voice 4
    EXPECT_TRUE(mixer->IsPlaying(4));
    mixer->Play(5, ClipNamed("long_tone"), loop);
    mixer->Play(6, ClipNamed("long_tone"), loop);
    EXPECT_FALSE(mixer->IsPlaying(3));
    EXPECT_FALSE(mixer->IsPlaying(4));
    EXPECT_TRUE(mixer->IsPlaying(1));
    mixer->Play(7, ClipNamed("long_tone"), loop);  // only loops left: the oldest of them
    EXPECT_FALSE(mixer->IsPlaying(1));
    for (VoiceId v : {5, 6, 7}) EXPECT_TRUE(mixer->IsPlaying(v)) << "voice " << v;
}

struct GainCase {
    const char* what;
    VoiceParams params;
    float master;
    Vec3 listener;
    Quat rotation;
    StereoGain expected;
};

TEST(SoundGainTest, PlacedVoicesFadeWithDistanceAndPanTowardsTheirSide) {
    const Quat ahead{1, 0, 0, 0};          // facing +Z, right is +X
    const Quat turned = Euler(0, 180, 0);  // facing -Z, right is -X
    VoiceParams plain;
    plain.volume = 0.8f;
    plain.position = {500, 0, 0};
    VoiceParams half = Placed({0, 0, 4});
    half.spatialBlend = 0.5f;
    VoiceParams quiet = Placed({0, 0, 2});
    quiet.volume = 0.5f;
    const std::vector<GainCase> cases = {
        {"plain stereo ignores where it is", plain, 1, {0, 0, 0}, ahead, {0.8f, 0.8f}},
        {"within the near distance: full", Placed({0, 0, 1}), 1, {0, 0, 0}, ahead, {1, 1}},
        {"logarithmic: twice as far, half as loud", Placed({0, 0, 2}), 1, {0, 0, 0}, ahead, {0.5f, 0.5f}},
        {"logarithmic: no further fade past the far distance",
         Placed({0, 0, 80}),
         1,
         {0, 0, 0},
         ahead,
         {0.05f, 0.05f}},
        {"linear: half way to the far distance",
         Placed({0, 0, 6}, RolloffMode::Linear, 2, 10),
         1,
         {0, 0, 0},
         ahead,
         {0.5f, 0.5f}},
        {"linear: silent at the far distance and beyond",
         Placed({0, 0, 30}, RolloffMode::Linear, 2, 10),
         1,
         {0, 0, 0},
         ahead,
         {0, 0}},
        {"measured from the listener", Placed({10, 0, 12}), 1, {10, 0, 10}, ahead, {0.5f, 0.5f}},
        {"to the right: the left ear hears a quarter", Placed({1, 0, 0}), 1, {0, 0, 0}, ahead, {0.25f, 1}},
        {"to the left: the right ear hears a quarter", Placed({-1, 0, 0}), 1, {0, 0, 0}, ahead, {1, 0.25f}},
        {"turned round, +X is on the left", Placed({1, 0, 0}), 1, {0, 0, 0}, turned, {1, 0.25f}},
        {"behind: centred", Placed({0, 0, -1}), 1, {0, 0, 0}, ahead, {1, 1}},
        {"half placed: half the fade", half, 1, {0, 0, 0}, ahead, {0.625f, 0.625f}},
        {"volume and master multiply", quiet, 0.5f, {0, 0, 0}, ahead, {0.125f, 0.125f}},
    };
    for (const GainCase& c : cases) {
        SCOPED_TRACE(c.what);
        const StereoGain g = MixOf(c.params, c.master, c.listener, c.rotation);
        EXPECT_NEAR(g.left, c.expected.left, 1e-4f);
        EXPECT_NEAR(g.right, c.expected.right, 1e-4f);
    }
}

TEST_F(SdlMixerBackendTest, APlayingVoiceFollowsItsSourceAndTheListener) {
    auto mixer = Open(dir.path());
    mixer->Play(1, ClipNamed("long_tone"), Placed({0, 0, 2}));
    ASSERT_TRUE(mixer->GainOf(1));
    const float near = mixer->GainOf(1)->left;
    mixer->UpdateVoice(1, Placed({0, 0, 8}));
    EXPECT_LT(mixer->GainOf(1)->left, near / 2);

    mixer->UpdateVoice(1, Placed({3, 0, 0}));
    EXPECT_GT(mixer->GainOf(1)->right, mixer->GainOf(1)->left);
    mixer->SetListener({0, 0, 0}, Euler(0, 180, 0));
    EXPECT_LT(mixer->GainOf(1)->right, mixer->GainOf(1)->left);

    const StereoGain full = *mixer->GainOf(1);
    mixer->SetMasterVolume(0.5f);
    EXPECT_NEAR(mixer->GainOf(1)->left, full.left * 0.5f, 1e-5f);
    EXPECT_NEAR(mixer->GainOf(1)->right, full.right * 0.5f, 1e-5f);
    // A voice started afterwards starts at the new master volume and listener.
    mixer->Play(2, ClipNamed("long_tone"), Placed({3, 0, 0}));
    EXPECT_EQ(*mixer->GainOf(2), *mixer->GainOf(1));
}

// The disk driver writes the mix to a file: what the speakers would have played.
class MixToDiskTest : public ::testing::TestWithParam<float> {};

TEST_P(MixToDiskTest, TheMasterVolumeDecidesWhetherTheClipReachesTheSpeakers) {
    Debug::SetConsoleEnabled(false);
    test::TempDir dir;
    WriteTone(dir / "tone.wav", 0.2f);
    const std::filesystem::path mixFile = dir / "mix.raw";
    SDL_LogOutputFunction sdlLog = nullptr;
    void* sdlLogData = nullptr;
    {
        ScopedEnv driver("SDL_AUDIODRIVER", "disk");
        ScopedEnv file("SDL_DISKAUDIOFILE", mixFile.string());
        // The disk driver announces itself as a critical message; the test needs no reminder.
        SDL_LogGetOutputFunction(&sdlLog, &sdlLogData);
        SDL_LogSetOutputFunction([](void*, int, SDL_LogPriority, const char*) {}, nullptr);
        SdlMixerOptions options;
        options.soundDir = dir.path();
        SdlMixerBackend mixer(options);
        ASSERT_TRUE(mixer.deviceOpen());
        mixer.SetMasterVolume(GetParam());
        mixer.Play(1, ClipNamed("tone"), VoiceParams{});
        EXPECT_TRUE(WaitUntil([&] { return !mixer.IsPlaying(1); }));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the last buffer reaches the file
    }
    SDL_LogSetOutputFunction(sdlLog, sdlLogData);
    Debug::SetConsoleEnabled(true);
    std::ifstream in(mixFile, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 0u);
    const bool heard = std::any_of(bytes.begin(), bytes.end(), [](char b) { return b != 0; });
    EXPECT_EQ(heard, GetParam() > 0);
}

INSTANTIATE_TEST_SUITE_P(Volumes, MixToDiskTest, ::testing::Values(1.0f, 0.0f));

TEST_F(SdlMixerBackendTest, OnlyOneMixerHoldsTheDeviceAtATime) {
    auto first = Open(dir.path());
    SdlMixerOptions options;
    options.soundDir = dir.path();
    {
        SdlMixerBackend second(options);
        EXPECT_FALSE(second.deviceOpen());
        second.Play(7, ClipNamed("tone"), VoiceParams{});
        EXPECT_FALSE(second.IsPlaying(7));
        EXPECT_TRUE(log.Contains("runs silent"));
    }
    first->Play(1, ClipNamed("long_tone"), VoiceParams{});
    EXPECT_TRUE(first->IsPlaying(1)) << "the silent one must not close the device of the first";
    first.reset();
    SdlMixerBackend third(options);
    EXPECT_TRUE(third.deviceOpen());
}

TEST_F(SdlMixerBackendTest, WithoutADeviceTheGameRunsSilentAfterOneWarning) {
    ScopedEnv driver("SDL_AUDIODRIVER", "no_such_driver");
    SdlMixerOptions options;
    options.soundDir = dir.path();
    SdlMixerBackend mixer(options);
    EXPECT_FALSE(mixer.deviceOpen());
    VoiceParams loop;
    loop.loop = true;
    mixer.Play(1, ClipNamed("tone"), loop);
    mixer.UpdateVoice(1, Placed({1, 0, 0}));
    mixer.SetMasterVolume(0.3f);
    mixer.SetListener({1, 2, 3}, Quat{1, 0, 0, 0});
    mixer.Stop(1);
    EXPECT_FALSE(mixer.IsPlaying(1));
    EXPECT_EQ(mixer.ClipSeconds(ClipNamed("tone")), 0);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines().front().find("No sound device could be opened"), std::string::npos);
}

TEST_F(SdlMixerBackendTest, HeadlessGamesAreSilentUnlessTheSettingsAskForSound) {
    Config config;
    EXPECT_TRUE(dynamic_cast<NullAudioBackend*>(app::MakeSoundBackend(config, true).get()));
    config.Set("headless_sound", "1");
    config.Set("sound_dir", dir.path().string());
    auto sound = app::MakeSoundBackend(config, true);
    auto* mixer = dynamic_cast<SdlMixerBackend*>(sound.get());
    ASSERT_TRUE(mixer);
    EXPECT_TRUE(mixer->deviceOpen());
    EXPECT_EQ(mixer->soundDir(), dir.path());
    sound.reset();
    EXPECT_EQ(dynamic_cast<SdlMixerBackend*>(app::MakeSoundBackend(Config{}, false).get())->soundDir(),
              app::DefaultSoundDir());
}

// Every clip the built game can hand to its backend: the NPC clip table, and what the scenes
// put on sources, buttons, brains and weapons.
std::map<std::string, float> ClipsOfTheGame() {
    std::map<std::string, float> clips;
    auto add = [&](const AudioClipPtr& clip) {
        if (clip) clips[clip->name] = clip->length;
    };
    for (const AudioClipPtr& clip : LoadNpcKinds(DefaultNpcKindsFile()).clips) add(clip);

    test::TempDir data;
    test::ResetGameStatics();
    {
        app::Options options;
        options.headless = true;
        options.offline = true;
        options.dataDir = data.path().string();
        options.configFile = (data / "none.conf").string();
        app::GameHost host(options);
        Engine& e = host.engine();
        for (const char* scene : {scenes::kMainMenuScene, scenes::kGameplayScene}) {
            e.LoadScene(scene);
            e.Frame(1.0f / 60);
            for (AudioSource* s : e.FindObjectsOfType<AudioSource>(true)) add(s->clip);
            for (hornsound* h : e.FindObjectsOfType<hornsound>(true)) add(h->Sound);
            for (WeaponBehaviour* w : e.FindObjectsOfType<WeaponBehaviour>(true)) {
                add(w->fireSnd);
                add(w->reloadSnd);
                add(w->emptySnd);
            }
            for (NpcAttack* a : e.FindObjectsOfType<NpcAttack>(true)) add(a->fireSnd);
            for (AI* ai : e.FindObjectsOfType<AI>(true)) {
                for (const AudioClipPtr& c : {ai->stayFx1, ai->stayFx2, ai->followFx1, ai->followFx2,
                                              ai->moveToFx1, ai->moveToFx2, ai->jokeFx, ai->jokeFx2})
                    add(c);
                for (const auto* list : {&ai->tauntSnds, &ai->alertSnds, &ai->footSteps})
                    for (const AudioClipPtr& c : *list) add(c);
            }
        }
    }
    test::ResetGameStatics();
    return clips;
}

TEST_F(SdlMixerBackendTest, EveryClipTheGameCanPlayWasMadeAsLongAsTheGameThinks) {
    const std::map<std::string, float> clips = ClipsOfTheGame();
    // The ones the scenes name, so that an empty collection cannot pass.
    for (const char* name :
         {"click", "horn", "typing", "mission_complete", "zombie_growl_1", "criminal_alert_1"})
        EXPECT_TRUE(clips.count(name)) << name << " is no longer collected from the game";
    auto mixer = Open(app::DefaultSoundDir());
    for (const auto& [name, length] : clips) {
        SCOPED_TRACE(name);
        const float seconds = mixer->ClipSeconds(ClipNamed(name));
        EXPECT_GT(seconds, 0) << "make-sounds does not make " << name;
        if (length > 0) {
            EXPECT_NEAR(seconds, length, 0.02f + 0.02f * length);
        }
    }
}

TEST_F(SdlMixerBackendTest, EveryWeaponHasItsOwnShot) {
    std::ifstream in(scenes::AssetsDir() / "weapons.json");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const WeaponTable table = ParseWeaponTable(std::string_view(text));
    ASSERT_FALSE(table.weapons.empty());
    auto mixer = Open(app::DefaultSoundDir());
    std::set<std::string> shots;  // the samples of each weapon's shot
    for (const WeaponStats& w : table.weapons) {
        std::string name = "shot_" + w.name;
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        SCOPED_TRACE(name);
        EXPECT_GT(mixer->ClipSeconds(ClipNamed(name)), 0);
        std::ifstream file(app::DefaultSoundDir() / (name + ".wav"), std::ios::binary);
        shots.insert(std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>()));
    }
    EXPECT_EQ(shots.size(), table.weapons.size()) << "two weapons fire the same sound";
    for (const char* name : {"weapon_reload", "weapon_empty", "criminal_shot", "grenade_explosion"})
        EXPECT_GT(mixer->ClipSeconds(ClipNamed(name)), 0) << name;
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

// The music: one loop at a time, crossfading into the next, at its own volume.
TEST_F(SdlMixerBackendTest, ANewMusicLoopCrossfadesInWhileTheOldOneFadesOutAndTheSameOneChangesNothing) {
    for (const char* name : {"calm", "fight"}) WriteTone(dir / (std::string(name) + ".wav"), 1.0f);
    auto backend = Open(dir.path(), 8);
    SdlMixerBackend& mixer = *backend;
    mixer.PlayMusic("calm", 1.0f);
    mixer.UpdateMusic(0.5f);
    EXPECT_NEAR(mixer.MusicShare("calm"), 0.5f, 1e-4f);
    mixer.UpdateMusic(0.6f);
    EXPECT_FLOAT_EQ(mixer.MusicShare("calm"), 1);
    mixer.PlayMusic("calm", 1.0f);  // already playing: no restart
    EXPECT_FLOAT_EQ(mixer.MusicShare("calm"), 1);

    mixer.PlayMusic("fight", 1.0f);
    mixer.UpdateMusic(0.25f);
    EXPECT_NEAR(mixer.MusicShare("calm"), 0.75f, 1e-4f);
    EXPECT_NEAR(mixer.MusicShare("fight"), 0.25f, 1e-4f);
    mixer.UpdateMusic(1.0f);
    EXPECT_EQ(mixer.MusicShare("calm"), 0) << "the old loop still plays";
    EXPECT_FLOAT_EQ(mixer.MusicShare("fight"), 1);
    // Voices never take the music's channels.
    for (VoiceId v = 1; v <= 20; ++v) {
        mixer.Play(v, ClipNamed("tone"), VoiceParams{});
    }
    EXPECT_FLOAT_EQ(mixer.MusicShare("fight"), 1);
    mixer.PlayMusic("no_such_loop", 1.0f);
    mixer.UpdateMusic(1.0f);
    EXPECT_EQ(mixer.MusicShare("fight"), 0);
}

}  // namespace
}  // namespace velmora
