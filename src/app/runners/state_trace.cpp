// The game's state frame by frame, as text.
#include "app/runners/state_trace.h"

#include <cstdio>
#include <ostream>
#include <string>

#include "level/level_manager.h"
#include "shooter/npc_damage.h"
#include "shooter/player_controller.h"

namespace velmora::app {
namespace {

void Put(std::string& line, double value) {
    char text[32];
    std::snprintf(text, sizeof text, " %.17g", value);
    line += text;
}

void PutPlace(std::string& line, const Vec3& p, float hitPoints) {
    Put(line, p.x);
    Put(line, p.y);
    Put(line, p.z);
    Put(line, hitPoints);
}

}  // namespace

void TraceFrame(Engine& engine, std::ostream& out) {
    std::string line = std::to_string(engine.time.frameCount);
    Put(line, engine.time.time);
    Put(line, engine.time.timeSinceLevelLoad);
    line += " " + engine.activeScene().name + " kills " + std::to_string(Level_Manager::deathCount) + " " +
            std::to_string(Level_Manager::headSots);
    for (PlayerController* player : engine.FindObjectsOfType<PlayerController>()) {
        line += " |";
        PutPlace(line, player->transform().position(), player->hitPoints);
    }
    line += " ||";
    for (NpcDamage* npc : engine.FindObjectsOfType<NpcDamage>())
        if (!npc->dead) PutPlace(line, npc->transform().position(), npc->hitPoints);
    out << line << '\n';
}

}  // namespace velmora::app
