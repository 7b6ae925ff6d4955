// The kill popups and the colour pulse.
#include "level/kill_feedback.h"

#include <cmath>

#include "level/level_manager.h"
#include "platform/core/engine.h"
#include "platform/core/math.h"
#include "platform/ui/image.h"

namespace velmora {

// Drives three effects around a kill: a score popup that counts up, a skull that fades, and a
// widget that pulses in colour. A popup restarts its count each time it is enabled and a delayed
// call switches it off again. The skull's Animator raises an event that DeathAnimation passes to
// the level manager, which picks and shows the image, while DeathAnimation::Update sets its alpha
// and hides it. The effects run on the engine clock.
void ScorePopup::OnEnable() {
    score = 1;
    scoreTo = target_;
    lerp = 0;
    points->text = "+1";
    CancelInvoke();  // shown again: the earlier showing's hide must not cut this one short
    Invoke(&ScorePopup::hide, hideAfter_);
}

void ScorePopup::Update() {
    startAnimatePoints();
}

// Deactivating the object lets the next activation run OnEnable and start from +1 again.
void ScorePopup::hide() {
    gameObject().SetActive(false);
}

void ScorePopup::startAnimatePoints() {
    lerp += Clock().deltaTime / duration;
    // The cast drops the fraction: with target 10, halfway gives 5.5 and shows +5. The clamp holds
    // the final number once lerp passes 1, until the popup hides.
    score = static_cast<int>(Mathf::Lerp(1.0f, static_cast<float>(scoreTo), Mathf::Clamp01(lerp)));
    points->text = "+" + std::to_string(score);
}

std::shared_ptr<const AnimatorController> DeathAnimation::SkullController() {
    // Built on the first call and shared as a const object by later callers.
    static const std::shared_ptr<const AnimatorController> controller = [] {
        AnimatorController c;
        c.parameters = {{kKillTrigger, AnimatorParameterType::Trigger, 0}};
        c.states = {{"idle", 1, true, 1, {}}, {kKillState, 1.0f, false, 1, {{0.0f, kEvent}}}};
        // The empty source name stands for any state, and with canTransitionToSelf a second kill
        // during the animation starts it over.
        AnimatorTransition restart{"", kKillState, {{kKillTrigger, AnimatorConditionMode::If, 0}}};
        restart.canTransitionToSelf = true;
        // Has no condition: the state returns to idle once it has played through.
        AnimatorTransition done{kKillState, "idle", {}};
        done.hasExitTime = true;
        done.exitTime = 1;
        c.transitions = {restart, done};
        c.defaultState = "idle";
        return std::make_shared<const AnimatorController>(std::move(c));
    }();
    return controller;
}

void DeathAnimation::Awake() {
    if (auto* animator = GetComponent<Animator>()) {
        // The listener holds a Ref and tests it, so an event arriving after this component is gone
        // does nothing.
        Ref<DeathAnimation> self = this;
        animator->onAnimationEvent.AddListener([self](const std::string& name) {
            if (self && name == kEvent) self->Skullanimation();
        });
    }
}

void DeathAnimation::Skullanimation() {
    GameObject* holder = GetEngine().FindWithTag("levelManager");
    if (Level_Manager* level = holder ? holder->GetComponent<Level_Manager>() : nullptr)
        level->animateSkull();
}

void DeathAnimation::Update() {
    const Animator* animator = GetComponent<Animator>();
    GameObject* holder = GetEngine().FindWithTag("levelManager");
    Level_Manager* level = holder ? holder->GetComponent<Level_Manager>() : nullptr;
    if (!animator || !level) return;
    const AnimatorStateInfo state = animator->GetCurrentAnimatorStateInfo(0);
    // Full for the first half of the state, then fading; hidden once it is over.
    const bool playing = state.IsName(kKillState) && state.normalizedTime < 1;
    // At a quarter of the state the alpha is clamped to 1, at three quarters it is 0.5.
    const float alpha = playing ? Mathf::Clamp01(2.0f * (1.0f - state.normalizedTime)) : 0.0f;
    for (GameObject* skull : {level->skull.Get(), level->headShotSkullAnimationImage.Get()}) {
        if (!skull) continue;
        // This method does not activate a skull; that is left to Level_Manager::wait, which knows
        // whether the kill was a head shot.
        if (!playing) skull->SetActive(false);
        if (auto* image = skull->GetComponent<Image>()) image->color.a = alpha;
    }
}

void flasher::Update() {
    Graphic* graphic = m_Graphic.Get();
    if (!graphic) return;
    const float t = static_cast<float>(Clock().time) * speed;
    // With t at 0 the colour is grey, at 1 yellow, at 1.5 halfway back. A speed of 0 stays grey.
    const float pingPong = 1.0f - std::fabs(Mathf::Repeat(t, 2.0f) - 1.0f);  // 0 → 1 → 0 every 2 units
    const Color grey{0.5f, 0.5f, 0.5f, 1};
    const Color yellow{1, 235.0f / 255, 4.0f / 255, 1};
    graphic->color = Color{Mathf::LerpUnclamped(grey.r, yellow.r, pingPong),
                           Mathf::LerpUnclamped(grey.g, yellow.g, pingPong),
                           Mathf::LerpUnclamped(grey.b, yellow.b, pingPong), 1};
}

}  // namespace velmora
