// The NPC brain's outside orders: the player's follow and stay orders with the joke counter,
// ordered moves, and changes of side.
#include "ai/ai.h"
#include "shooter/factions.h"

namespace velmora {

void AI::CommandNPC() {
    const float now = Now();
    const bool takesOrders = factionNum == Factions::kPlayerSide && followOnUse;

    if (takesOrders && commandedTime + 0.5f < now) {
        cancelRotate = false;
        orderedMove = false;
        commandedTime = now;
        if (attackFinished && !turning)
            if (const GameObject* player = playerTransform.Get())
                StartCoroutine(RotateTowards(player->transform.position(), 10, 2, false));

        const bool jokePlays = jokeFx && !(jokePlaying + jokeFx->length < now);
        if (followPlayer) {
            // Stay where it stands.
            if ((stayFx1 || stayFx2) && !jokePlays)
                VoiceLine(Rng().Value() > 0.5f ? stayFx1 : stayFx2, std::nullopt);
            startPosition = transform().position();
            followPlayer = false;
        } else {
            if ((followFx1 || followFx2) && !jokePlays)
                VoiceLine(Rng().Value() > 0.5f ? followFx1 : followFx2, std::nullopt);
            followPlayer = true;
        }
    }

    // Quick presses, each within 0.5 s of the one before, add up to a joke.
    if (takesOrders && jokeFx) {
        if (jokeCount == 0) talkedTime = now;
        if (now < talkedTime + 0.5f) {
            talkedTime = now;
            ++jokeCount;
            if (jokeCount > jokeActivate) {
                VoiceLine(jokeFx2 && Rng().Value() <= 0.5f ? jokeFx2 : jokeFx, std::nullopt);
                jokePlaying = now;
                jokeCount = 0;
            }
        } else {
            jokeCount = 0;
        }
    }
}

void AI::GoToPosition(Vec3 position, bool runToPos) {
    cancelRotate = true;
    orderedMove = runToPos;
    startPosition = position;
}

void AI::ChangeFaction(int factionChange) {
    factionNum = factionChange;
    target = nullptr;
}

}  // namespace velmora
