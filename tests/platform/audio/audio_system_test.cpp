// Tests of the audio system: the global volume, the service it provides and the listener.
#include "platform/audio/audio_system.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "platform/audio/audio_listener.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/null_audio_backend.h"

namespace velmora {
namespace {

// Runs AudioSystem against a NullAudioBackend whose recorded state stands in for a real output.
// Each test installs the system into an engine together with a shared backend, acts on the system
// or on game objects, and reads the outcome back from the backend. Volume changes show there at
// once, while the listener's position arrives only through engine.Frame.
TEST(AudioSystem, InstallProvidesTheServiceAndStartsAtFullVolume) {
    Engine engine;
    auto backend = std::make_shared<NullAudioBackend>();
    // Starts the backend away from 1, so the last check proves that Install writes the volume
    // rather than finding it already there.
    backend->SetMasterVolume(0.3f);
    auto audio = AudioSystem::Install(engine, backend);
    EXPECT_EQ(engine.Get<AudioSystem>(), audio.get());
    EXPECT_EQ(audio->globalVolume(), 1);
    EXPECT_EQ(backend->masterVolume(), 1);
}

TEST(AudioSystem, GlobalVolumeIsKeptWithinZeroToOneAndReachesTheBackend) {
    Engine engine;
    auto backend = std::make_shared<NullAudioBackend>();
    auto audio = AudioSystem::Install(engine, backend);
    struct Case {
        float set;
        float read;
    };
    // NaN fails every ordered comparison, so a plain pair of range checks could let it through;
    // here it has to read as 0.
    const Case cases[] = {{0, 0}, {1, 1},  {0.25f, 0.25f},
                          {2, 1}, {-1, 0}, {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const Case& c : cases) {
        audio->SetGlobalVolume(c.set);
        EXPECT_EQ(audio->globalVolume(), c.read) << "set " << c.set;
        EXPECT_EQ(backend->masterVolume(), c.read) << "set " << c.set;
    }
}

TEST(AudioSystem, TheListenerFollowsItsObject) {
    Engine engine;
    auto backend = std::make_shared<NullAudioBackend>();
    auto audio = AudioSystem::Install(engine, backend);
    GameObject* camera = engine.CreateObject("Main Camera");
    camera->AddComponent<AudioListener>();
    camera->transform.SetPosition({1, 2, 3});
    engine.Frame(1.0f / 60);
    EXPECT_EQ(backend->listenerPosition(), Vec3(1, 2, 3));
    camera->transform.SetPosition({4, 5, 6});
    engine.Frame(1.0f / 60);
    EXPECT_EQ(backend->listenerPosition(), Vec3(4, 5, 6));
    engine.Destroy(camera);
    engine.Frame(1.0f / 60);
    engine.Frame(1.0f / 60);  // the destroyed listener is no longer read
}

// Sounds still playing when the engine goes are stopped without touching freed sources.
TEST(AudioSystem, EngineEndsWithSoundsPlaying) {
    auto backend = std::make_shared<NullAudioBackend>();
    {
        // This scope ends the engine before the backend, which the test still holds, so the single
        // stop for the single Play can be counted afterwards.
        Engine engine;
        AudioSystem::Install(engine, backend);
        auto* source = engine.CreateObject("s")->AddComponent<AudioSource>();
        source->clip = std::make_shared<AudioClip>(AudioClip{"long", 60, {}});
        source->Play();
        engine.Frame(1.0f / 60);
    }
    EXPECT_EQ(backend->stops().size(), 1u);
}

}  // namespace
}  // namespace velmora
