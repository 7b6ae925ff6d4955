// Which NPC factions fight each other: 1 (the player's side) and 2 are enemies, 3 fights everybody.
#pragma once

namespace velmora::Factions {

inline constexpr int kPlayerSide = 1;
inline constexpr int kHunters = 2;  // the faction hunt mode forces
inline constexpr int kEveryoneElse = 3;

// True when an NPC of faction `caller` treats an NPC of faction `other` as an enemy. Not symmetric:
// faction 3 is hostile to a faction 7, but a faction 7 has no NPC enemies at all.
constexpr bool IsHostile(int caller, int other) {
    switch (caller) {
        case kPlayerSide:
            return other == kHunters || other == kEveryoneElse;
        case kHunters:
            return other == kPlayerSide || other == kEveryoneElse;
        case kEveryoneElse:
            return other != kEveryoneElse;
        default:
            return false;
    }
}

}  // namespace velmora::Factions
