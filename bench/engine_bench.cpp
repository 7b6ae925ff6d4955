// The cost of the engine's frame: components updating and routines waiting.
#include <benchmark/benchmark.h>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/routine_scheduler.h"

namespace {

using namespace velmora;

struct Spinner : Component {
    float angle = 0;
    void Update() override { angle += Clock().deltaTime * 90.0f; }
};

struct Sleeper : Component {
    Routine Sleep() {
        for (;;) co_await WaitForSeconds{3600.0f};
    }
};

// One frame with `n` components updating and `n` routines waiting in game time.
void BM_Frame(benchmark::State& state) {
    Debug::SetConsoleEnabled(false);
    const int n = static_cast<int>(state.range(0));
    Engine engine;
    for (int i = 0; i < n; ++i) {
        GameObject* o = engine.CreateObject("o");
        o->AddComponent<Spinner>();
        auto* s = o->AddComponent<Sleeper>();
        s->StartCoroutine(s->Sleep());
    }
    engine.Frame(1.0f / 60);
    for (auto _ : state) engine.Frame(1.0f / 60);
    state.counters["components"] = n;
    state.counters["routines"] = engine.routines().Count();
}
BENCHMARK(BM_Frame)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Starting and finishing a routine that waits one frame.
void BM_RoutineLifecycle(benchmark::State& state) {
    Debug::SetConsoleEnabled(false);
    struct OneFrame : Component {
        Routine Run() { co_await NextFrame{}; }
    };
    Engine engine;
    auto* c = engine.CreateObject("o")->AddComponent<OneFrame>();
    for (auto _ : state) {
        c->StartCoroutine(c->Run());
        engine.Frame(1.0f / 60);
        engine.Frame(1.0f / 60);
    }
}
BENCHMARK(BM_RoutineLifecycle)->Unit(benchmark::kMicrosecond);

}  // namespace
