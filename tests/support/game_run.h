// The game's executable run as a player's device runs it, for end-to-end tests: its exit status and
// the bot's JSON lines, one per finished mission.
#pragma once

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace velmora::test {

struct GameRun {
    int status = -1;
    std::vector<nlohmann::json> missions;  // one JSON line each
    std::string screen;                    // every other line it printed (the screen after each press)
};

inline GameRun RunGame(const std::vector<std::string>& arguments) {
    std::string command = VELMORA_EXE;
    for (const auto& a : arguments) command += " '" + a + "'";
    command += " 2>/dev/null";
    GameRun run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return run;
    std::array<char, 4096> line{};
    while (std::fgets(line.data(), static_cast<int>(line.size()), pipe)) {
        if (line[0] == '{')
            run.missions.push_back(nlohmann::json::parse(line.data()));
        else
            run.screen += line.data();
    }
    const int status = ::pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

}  // namespace velmora::test
