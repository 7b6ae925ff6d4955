// The deployment settings file.
#include "config.h"

#include <cstdlib>
#include <fstream>

#include "log.h"

namespace velmora {
namespace {

// Text of nothing but whitespace gives an empty string. The \r in the set also strips the line
// ends of files saved with CRLF.
std::string Trim(std::string_view s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string_view::npos) return {};
    const auto e = s.find_last_not_of(" \t\r\n");
    return std::string(s.substr(b, e - b + 1));
}

}  // namespace

bool Config::LoadFile(const std::filesystem::path& file) {
    std::error_code ec;
    // The error_code overload does not throw; a path that cannot be examined gives false and is
    // treated like a missing file.
    if (!std::filesystem::exists(file, ec)) return true;
    std::ifstream in(file);
    if (!in) {
        Debug::LogError("Cannot read the settings file " + file.string() + "; using the defaults");
        return false;
    }
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        const auto hash = line.find('#');
        // Without a '#' the position is npos and substr takes the whole line. A '#' cuts wherever
        // it stands, so a value cannot contain one: "port = 80 # web" leaves "port = 80".
        const std::string body = Trim(line.substr(0, hash));
        if (body.empty()) continue;
        // The first '=' splits the line, so the value may hold more of them: "a = b=c" gives key
        // "a" and value "b=c".
        const auto eq = body.find('=');
        if (eq == std::string::npos) {
            Debug::LogWarning(file.string() + ":" + std::to_string(number) +
                              ": expected 'key = value'; line ignored");
            continue;
        }
        Set(Trim(body.substr(0, eq)), Trim(body.substr(eq + 1)));
    }
    return true;
}

void Config::Set(std::string_view key, std::string_view value) {
    // The last value set for a key wins, both for repeated lines in a file and for a Set made
    // after LoadFile.
    values_[std::string(key)] = std::string(value);
}

std::optional<std::string> Config::Find(std::string_view key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

std::string Config::GetString(std::string_view key, std::string_view defaultValue) const {
    auto v = Find(key);
    return v ? *v : std::string(defaultValue);
}

double Config::GetNumber(std::string_view key, double defaultValue) const {
    auto v = Find(key);
    if (!v) return defaultValue;
    char* end = nullptr;
    const double d = std::strtod(v->c_str(), &end);
    // The whole value must parse: "2.5" is accepted, while "2.5s" stops at the 's' and an empty
    // value consumes nothing, so both fall back to the default.
    if (end == v->c_str() || *end != '\0') {
        Debug::LogWarning("Setting " + std::string(key) + " = '" + *v +
                          "' is not a number; using the default");
        return defaultValue;
    }
    return d;
}

std::filesystem::path DefaultConfigFile() {
    // A variable that is set but empty counts as unset, here and for HOME. With neither, the
    // result is a relative path, resolved against the working directory.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        return std::filesystem::path(xdg) / "velmora" / "velmora.conf";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".config" / "velmora" / "velmora.conf";
    return "velmora.conf";
}

}  // namespace velmora
