// Heads-up effects that reward a kill: the counting score popups and a colour pulse.
#pragma once

#include <memory>

#include "platform/animation/animator.h"
#include "platform/core/component.h"
#include "platform/ui/graphic.h"
#include "platform/ui/text.h"

namespace velmora {

// A popup that counts from "+1" up to its target in `duration` seconds and then hides itself.
class ScorePopup : public Component {
  public:
    int score = 0;
    int scoreTo = 0;
    float lerp = 0;
    float duration = 0.6f;  // seconds to count from 1 to scoreTo
    Ref<Text> points;

    void OnEnable() override;
    void Update() override;
    void hide();
    // One counting step; runs every frame while shown.
    void startAnimatePoints();

  protected:
    ScorePopup(int target, float hideAfterSeconds) : target_(target), hideAfter_(hideAfterSeconds) {}

  private:
    int target_;
    float hideAfter_;
};

// The kill popup: +1 to +10, hidden after 1.2 s.
class PointsCount : public ScorePopup {
  public:
    PointsCount() : ScorePopup(10, 1.2f) {}
};

// The head-shot popup: +1 to +20, hidden after 1.3 s.
class HeadShootPointsCountAnimation : public ScorePopup {
  public:
    HeadShootPointsCountAnimation() : ScorePopup(20, 1.3f) {}
};

// The kill skull's animation, on an object with an Animator playing kSkullController: a kill sets
// its trigger "Kill", the state's event calls Skullanimation (the skull appears 0.1 s later), and
// the skull fades out over the rest of the state, gone about a second after the kill.
class DeathAnimation : public Component {
  public:
    static constexpr const char* kKillTrigger = "Kill";
    static constexpr const char* kKillState = "kill";
    static constexpr const char* kEvent = "Skullanimation";
    // The controller the scene gives the skull's Animator.
    static std::shared_ptr<const AnimatorController> SkullController();

    void Awake() override;
    void Update() override;
    // Bound to the animation's event: asks the level manager for the skull (normal or head shot).
    void Skullanimation();
};

// Pulses a widget's colour between grey and yellow, one full cycle every 2 / speed seconds.
class flasher : public Component {
  public:
    float speed = 0;
    Ref<Graphic> m_Graphic;

    void Update() override;
};

}  // namespace velmora
