// A small NPC brain for the framework's tests: it records what the framework asks of it.
#pragma once

#include <utility>
#include <vector>

#include "shooter/npc_state.h"

namespace velmora::testing {

class TestBrain : public NpcState {
  public:
    int commands = 0;
    std::vector<std::pair<Vec3, bool>> moves;  // GoToPosition(position, runToPos)
    int spawnRuns = 0;
    std::vector<Vec3> turns;  // RotateTowards(position, ...)

    void CommandNPC() override { ++commands; }
    void GoToPosition(Vec3 position, bool runToPos) override { moves.emplace_back(position, runToPos); }
    Routine SpawnNPC() override {
        ++spawnRuns;
        co_return;
    }
    Routine RotateTowards(Vec3 position, float, float, bool) override {
        turns.push_back(position);
        co_return;
    }
};

}  // namespace velmora::testing
