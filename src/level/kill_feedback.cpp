// The kill popups and the colour pulse.
#include "level/kill_feedback.h"

#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/math.h"

namespace velmora {

void ScorePopup::OnEnable() {
    score = 1;
    scoreTo = target_;
    lerp = 0;
    points->text = "+1";
    Invoke(&ScorePopup::hide, hideAfter_);
}

void ScorePopup::Update() { startAnimatePoints(); }

void ScorePopup::hide() { gameObject().SetActive(false); }

void ScorePopup::startAnimatePoints() {
    lerp += Clock().deltaTime / duration;
    score = static_cast<int>(Mathf::Lerp(1.0f, static_cast<float>(scoreTo), Mathf::Clamp01(lerp)));
    points->text = "+" + std::to_string(score);
}

void flasher::Update() {
    Graphic* graphic = m_Graphic.Get();
    if (!graphic) return;
    const float t = static_cast<float>(Clock().time) * speed;
    const float pingPong = 1.0f - std::fabs(Mathf::Repeat(t, 2.0f) - 1.0f);  // 0 → 1 → 0 every 2 units
    const Color grey{0.5f, 0.5f, 0.5f, 1};
    const Color yellow{1, 235.0f / 255, 4.0f / 255, 1};
    graphic->color = Color{Mathf::LerpUnclamped(grey.r, yellow.r, pingPong), Mathf::LerpUnclamped(grey.g, yellow.g, pingPong),
                           Mathf::LerpUnclamped(grey.b, yellow.b, pingPong), 1};
}

}  // namespace velmora
