// Settings values in memory, looked up by key without building a string: what every settings
// store reads from.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>

namespace velmora {

using SettingsValue = std::variant<int, float, std::string>;

class SettingsValues {
  public:
    struct KeyHash {
        using is_transparent = void;
        size_t operator()(std::string_view key) const noexcept { return std::hash<std::string_view>{}(key); }
    };
    using Map = std::unordered_map<std::string, SettingsValue, KeyHash, std::equal_to<>>;

    const SettingsValue* Find(std::string_view key) const {
        auto it = values_.find(key);
        return it == values_.end() ? nullptr : &it->second;
    }
    void Put(std::string_view key, SettingsValue value) {
        auto it = values_.find(key);
        if (it == values_.end())
            values_.emplace(std::string(key), std::move(value));
        else
            it->second = std::move(value);
    }
    void Erase(std::string_view key) {
        auto it = values_.find(key);
        if (it != values_.end()) values_.erase(it);
    }
    void Clear() { values_.clear(); }
    const Map& All() const { return values_; }

    int ReadInt(std::string_view key, int defaultValue) const {
        const SettingsValue* v = Find(key);
        const int* i = v ? std::get_if<int>(v) : nullptr;
        return i ? *i : defaultValue;
    }
    float ReadFloat(std::string_view key, float defaultValue) const {
        const SettingsValue* v = Find(key);
        const float* f = v ? std::get_if<float>(v) : nullptr;
        return f ? *f : defaultValue;
    }
    std::string ReadString(std::string_view key, std::string_view defaultValue) const {
        const SettingsValue* v = Find(key);
        const std::string* s = v ? std::get_if<std::string>(v) : nullptr;
        return s ? *s : std::string(defaultValue);
    }

  private:
    Map values_;
};

// A store that keeps nothing beyond its own life: InMemory(), and the fallback when a file cannot
// be opened (then it reports itself unhealthy, since nothing it is given is durable).
std::unique_ptr<class SettingsStore> MakeMemorySettingsStore(bool healthy, SettingsValues values = {});

}  // namespace velmora
