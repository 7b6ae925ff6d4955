// Image fill amounts.
#include "image.h"

#include <cmath>

#include "platform/core/math.h"

namespace velmora {

void Image::SetFillAmount(float amount) {
    fillAmount_ = std::isnan(amount) ? 0.0f : Mathf::Clamp01(amount);
}

}  // namespace velmora
