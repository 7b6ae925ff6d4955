// What a follow-camera target tells the camera about its size: the object whose bounding box
// sizes the camera's offsets.
#pragma once

#include "platform/core/component.h"
#include "platform/core/math.h"

namespace velmora {

struct Bounds {
    Vec3 min{0, 0, 0};
    Vec3 max{0, 0, 0};
    Vec3 size() const { return max - min; }
};

// The body is drawn from its colliders, so their world box is the body's bounding box.
class CameraTargetProps : public Component {
  public:
    Ref<GameObject> renderer;  // the drawn body; this object when empty

    // The world box around every collider of the body's tree (inactive ones included); an empty
    // box at the body's position when it has none.
    Bounds RendererBounds() const;
};

}  // namespace velmora
