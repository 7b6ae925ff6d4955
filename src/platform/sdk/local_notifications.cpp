// The local notification center: due times in real time, delivery to the log and the shown list.
#include "local_notifications.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"

namespace velmora {

LocalNotificationCenter::LocalNotificationCenter(Engine& engine) : engine_(engine) {}

LocalNotificationCenter::~LocalNotificationCenter() {
    engine_.RemoveSystem(this);
}

std::shared_ptr<LocalNotificationCenter> LocalNotificationCenter::Install(Engine& engine) {
    auto center = std::make_shared<LocalNotificationCenter>(engine);
    engine.Provide<LocalNotificationCenter>(center);
    engine.Provide<LocalNotifications>(center);
    engine.AddSystem(center.get());
    return center;
}

int LocalNotificationCenter::Schedule(const NotificationParams& params) {
    const double delay = std::isnan(params.delaySeconds) ? 0.0 : std::max(params.delaySeconds, 0.0);
    scheduled_.push_back(params);
    pending_.push_back({params, engine_.time.realtimeSinceStartup + delay});
    return params.id;
}

void LocalNotificationCenter::CancelAll() {
    pending_.clear();
}

void LocalNotificationCenter::Deliver(const NotificationParams& params) {
    Debug::Log("Notification: " + params.title + ": " + params.message);
    delivered_.push_back({params, engine_.time.realtimeSinceStartup});
}

void LocalNotificationCenter::DeliverDue(bool everything) {
    const double now = engine_.time.realtimeSinceStartup;
    // Due ones leave the list before any is logged, so that a log listener that schedules
    // another notification does not disturb the walk.
    std::vector<Pending> due;
    std::erase_if(pending_, [&](const Pending& p) {
        if (!everything && p.due > now + GameTime::kWaitEpsilon) return false;
        due.push_back(p);
        return true;
    });
    std::stable_sort(due.begin(), due.end(),
                     [](const Pending& a, const Pending& b) { return a.due < b.due; });
    for (const Pending& p : due) Deliver(p.params);
}

void LocalNotificationCenter::PostUpdate() {
    DeliverDue(false);
}

void LocalNotificationCenter::DeliverAllNow() {
    DeliverDue(true);
}

std::vector<DeliveredNotification> LocalNotificationCenter::TakeDelivered() {
    std::vector<DeliveredNotification> taken = std::move(delivered_);
    delivered_.clear();
    return taken;
}

}  // namespace velmora
