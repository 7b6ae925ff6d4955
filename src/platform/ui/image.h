// An image widget: a sprite, a colour and, for progress bars, a fill amount.
#pragma once

#include <string>

#include "graphic.h"

namespace velmora {

enum class FillMethod { Horizontal, Vertical, Radial360 };

// The drawn size is the rectangle's (UiRect) times the object's transform.localScale(), which is how
// a stretching bar grows.
class Image final : public Graphic {
  public:
    std::string sprite;   // name of the picture among the assets; empty draws a plain rectangle
    bool filled = false;  // draw only `fillAmount` of the picture
    FillMethod fillMethod = FillMethod::Horizontal;

    float fillAmount() const { return fillAmount_; }
    // Kept within 0..1 (NaN counts as 0): loading screens read the clamped value back.
    void SetFillAmount(float amount);

  private:
    float fillAmount_ = 1;
};

}  // namespace velmora
