// Keeping the follow camera clear of walls.
#include "camera/camera_bumper.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/physics/physics_world.h"

namespace velmora {

// Finds how near its target a follow camera must stay to keep walls out of the way. Adjust casts a
// ray from the target through the wanted position, passes over objects in the ignore list and
// shortens the distance for the first hit left. The pull-in is kept between calls so that it can
// ease back out.
void CameraBumper::AddIgnored(GameObject* object) {
    if (!object || IsIgnored(*object)) return;
    ignoreList.emplace_back(object);
}

void CameraBumper::RemoveIgnored(const GameObject* object) {
    std::erase_if(ignoreList, [&](const Ref<GameObject>& o) { return !o || o.Get() == object; });
}

bool CameraBumper::IsIgnored(const GameObject& object) const {
    for (const Ref<GameObject>& o : ignoreList)
        if (const GameObject* ignored = o.Get(); ignored && object.transform.IsChildOf(ignored->transform))
            return true;
    return false;
}

Vec3 CameraBumper::Adjust(const Transform& target, const Transform& /*camera*/, Vec3 wanted, float blend) {
    const Vec3 origin = target.position();
    const Vec3 along = wanted - origin;
    const float length = glm::length(along);
    PhysicsWorld* world = GetEngine().Get<PhysicsWorld>();
    if (length < 1e-4f || !world) return wanted;
    const Vec3 direction = along / length;
    float needed = 0;
    for (const RaycastHit& hit : world->RaycastAll(origin, direction, length + clearance, collisionMask)) {
        const GameObject* object = hit.gameObject();
        if (!object || IsIgnored(*object)) continue;
        // With a length of 4, a clearance of 0.3 and a hit at 3, 1.3 is needed and the camera
        // stops at 2.7.
        needed = std::clamp(length + clearance - hit.distance, 0.0f, length);
        break;
    }
    pulledIn = needed >= pulledIn ? needed : Mathf::Lerp(pulledIn, needed, blend);
    return origin + direction * (length - pulledIn);
}

}  // namespace velmora
