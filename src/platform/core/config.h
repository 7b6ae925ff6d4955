// Settings of a deployment (server address, time-outs, identifiers): a key = value file and
// command-line overrides. Not the player's settings store.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

class Config {
  public:
    // Reads "key = value" lines; '#' starts a comment. A missing file is not an error.
    // Returns false (and logs) only for a file that exists but cannot be read.
    bool LoadFile(const std::filesystem::path& file);
    void Set(std::string_view key, std::string_view value);

    std::optional<std::string> Find(std::string_view key) const;
    std::string GetString(std::string_view key, std::string_view defaultValue) const;
    double GetNumber(std::string_view key, double defaultValue) const;

    const std::map<std::string, std::string, std::less<>>& Values() const { return values_; }

  private:
    std::map<std::string, std::string, std::less<>> values_;
};

// $XDG_CONFIG_HOME/velmora/velmora.conf, else ~/.config/velmora/velmora.conf.
std::filesystem::path DefaultConfigFile();

}  // namespace velmora
