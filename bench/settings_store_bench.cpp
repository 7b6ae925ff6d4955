// Reads and writes per second of the settings store, on a real file and in memory.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "platform/core/log.h"
#include "platform/storage/settings_file.h"

namespace {

// A store on a fresh file in a temporary folder, removed afterwards.
class FileStore {
  public:
    FileStore() {
        std::string pattern = (std::filesystem::temp_directory_path() / "velmora-bench-XXXXXX").string();
        if (mkdtemp(pattern.data())) dir_ = pattern;
        store_ = velmora::OpenSettingsFile(dir_ / "settings.sqlite");
    }
    ~FileStore() {
        store_.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    velmora::SettingsStore& operator*() { return *store_; }
    velmora::SettingsStore* operator->() { return store_.get(); }

  private:
    std::filesystem::path dir_;
    std::unique_ptr<velmora::SettingsStore> store_;
};

// The keys a frame of the game reads: a hundred of them, as the shop and ledger hold.
void Fill(velmora::SettingsStore& store) {
    for (int i = 0; i < 100; ++i) store.SetInt("Gun" + std::to_string(i), i);
    store.SetInt("Coin", 1500);
    store.SetFloat("gamecash", 0.125f);
    store.SetString("Email", "player@example.com");
}

void BM_ReadInt(benchmark::State& state) {
    FileStore store;
    Fill(*store);
    for (auto _ : state) benchmark::DoNotOptimize(store->GetInt("Coin"));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadInt);

void BM_ReadFloat(benchmark::State& state) {
    FileStore store;
    Fill(*store);
    for (auto _ : state) benchmark::DoNotOptimize(store->GetFloat("gamecash"));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadFloat);

void BM_ReadString(benchmark::State& state) {
    FileStore store;
    Fill(*store);
    for (auto _ : state) benchmark::DoNotOptimize(store->GetString("Email"));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadString);

void BM_ReadAbsentKey(benchmark::State& state) {
    FileStore store;
    Fill(*store);
    for (auto _ : state) benchmark::DoNotOptimize(store->GetInt("UserGameId"));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadAbsentKey);

// Every write is committed and synced before it returns, so this measures the disk's sync.
void BM_WriteIntToFile(benchmark::State& state) {
    FileStore store;
    Fill(*store);
    int value = 0;
    for (auto _ : state) store->SetInt("Coin", ++value);
    state.SetItemsProcessed(state.iterations());
    if (!store->Healthy()) state.SkipWithError("a write failed");
}
BENCHMARK(BM_WriteIntToFile)->UseRealTime();

void BM_WriteStringToFile(benchmark::State& state) {
    FileStore store;
    Fill(*store);
    int value = 0;
    for (auto _ : state) store->SetString("Email", "player" + std::to_string(++value) + "@example.com");
    state.SetItemsProcessed(state.iterations());
    if (!store->Healthy()) state.SkipWithError("a write failed");
}
BENCHMARK(BM_WriteStringToFile)->UseRealTime();

void BM_WriteIntInMemory(benchmark::State& state) {
    auto store = velmora::SettingsStore::InMemory();
    Fill(*store);
    int value = 0;
    for (auto _ : state) store->SetInt("Coin", ++value);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WriteIntInMemory);

// Opening reads every row into memory; a second connection on the same file, as at start-up.
void BM_OpenWithHundredKeys(benchmark::State& state) {
    FileStore store;
    Fill(*store);
    for (auto _ : state) benchmark::DoNotOptimize(velmora::OpenSettingsFile(store->File()));
}
BENCHMARK(BM_OpenWithHundredKeys)->UseRealTime();

}  // namespace
