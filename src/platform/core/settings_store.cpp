// The settings store that keeps its values in memory only.
#include "settings_store.h"

#include "settings_values.h"

namespace velmora {
namespace {

class MemoryStore final : public SettingsStore {
  public:
    MemoryStore(bool healthy, SettingsValues values) : values_(std::move(values)), healthy_(healthy) {}

    int GetInt(std::string_view key, int defaultValue) const override {
        return values_.ReadInt(key, defaultValue);
    }
    float GetFloat(std::string_view key, float defaultValue) const override {
        return values_.ReadFloat(key, defaultValue);
    }
    std::string GetString(std::string_view key, std::string_view defaultValue) const override {
        return values_.ReadString(key, defaultValue);
    }
    void SetInt(std::string_view key, int value) override { values_.Put(key, value); }
    void SetFloat(std::string_view key, float value) override { values_.Put(key, value); }
    void SetString(std::string_view key, std::string_view value) override {
        values_.Put(key, std::string(value));
    }
    bool HasKey(std::string_view key) const override { return values_.Find(key) != nullptr; }
    void DeleteKey(std::string_view key) override { values_.Erase(key); }
    void DeleteAll() override { values_.Clear(); }
    bool Healthy() const override { return healthy_; }
    std::filesystem::path File() const override { return {}; }

  private:
    SettingsValues values_;
    bool healthy_;
};

}  // namespace

std::unique_ptr<SettingsStore> MakeMemorySettingsStore(bool healthy, SettingsValues values) {
    return std::make_unique<MemoryStore>(healthy, std::move(values));
}

std::unique_ptr<SettingsStore> SettingsStore::InMemory() {
    return MakeMemorySettingsStore(true);
}

}  // namespace velmora
