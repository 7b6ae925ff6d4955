// Follow-camera input bindings.
#include "camera/camera_control11.h"

namespace velmora {

// Turns pointer axes and held keys into a per-frame change for the camera, with the axis taking
// precedence when both are bound. The constructors leave an input they are not given at its
// default, None or an empty name, and Value and IsPressed then get nothing from it.
CameraControl11::CameraControl11(TargetEnum t, std::string key, float step)
    : target(t), stepSize(step), keyCode(std::move(key)) {}

CameraControl11::CameraControl11(TargetEnum t, MouseCodeEnum mouse, float step)
    : target(t), stepSize(step), mouseCode(mouse) {}

CameraControl11::CameraControl11(TargetEnum t, std::string key, MouseCodeEnum mouse, float step)
    : target(t), stepSize(step), mouseCode(mouse), keyCode(std::move(key)) {}

bool CameraControl11::IsPressed(const Input& input) const {
    return !keyCode.empty() && input.GetButton(keyCode);
}

float CameraControl11::Value(const Input& input, float frameSeconds) const {
    float axis = 0;
    switch (mouseCode) {
        case MouseCodeEnum::Y:
            axis = input.GetAxis("Mouse Y") * stepSize;
            break;
        case MouseCodeEnum::X:
            axis = input.GetAxis("Mouse X") * stepSize;
            break;
        case MouseCodeEnum::ScrollWheel:
            axis = -input.GetAxis("Mouse ScrollWheel") * stepSize;
            break;
        case MouseCodeEnum::None:
            break;
    }
    // An idle or unbound axis gives exactly 0 and falls through to the key. With stepSize 2, a
    // wheel reading of 0.1 and a 0.02 s frame give -0.2 * 100 * 0.02 = -0.4.
    if (const float v = axis * 100 * frameSeconds; v != 0) return v;
    return IsPressed(input) ? stepSize * frameSeconds : 0.0f;
}

}  // namespace velmora
