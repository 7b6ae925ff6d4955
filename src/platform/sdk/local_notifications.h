// Local notifications: scheduled after a delay, delivered by the device (here: logged and listed
// for the front end to show as toasts).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/color.h"
#include "platform/core/engine.h"

namespace velmora {

enum class NotificationIcon { GameController, Bell, Message };

// How the notification is sent: plain, or also showing the application's icon.
enum class NotificationStyle { Plain, WithAppIcon };

struct NotificationParams {
    int id = 0;
    double delaySeconds = 0;  // real time from scheduling to delivery
    std::string title;
    std::string message;
    std::string ticker;
    bool sound = true;
    bool vibrate = true;
    bool light = true;
    NotificationIcon smallIcon = NotificationIcon::GameController;
    Color smallIconColor = Color::Clear();
    std::string largeIcon;
    NotificationStyle style = NotificationStyle::Plain;
};

struct DeliveredNotification {
    NotificationParams params;
    double deliveredAt = 0;  // realtimeSinceStartup of the engine
};

// The interface the game schedules through.
class LocalNotifications {
  public:
    virtual ~LocalNotifications() = default;
    // Schedules `params.delaySeconds` ahead (a negative or NaN delay counts as 0); returns the
    // id (params.id). Notifications with the same id are all kept.
    virtual int Schedule(const NotificationParams& params) = 0;
    // Drops every notification not yet delivered.
    virtual void CancelAll() = 0;
};

// The local implementation: an engine system that, each frame, delivers what is due to the log
// ("Notification: <title>: <message>") and to the list the front end shows. Due times are in the
// engine's real time, so a paused game still delivers. Must not outlive its engine.
class LocalNotificationCenter final : public LocalNotifications, public EngineSystem {
  public:
    explicit LocalNotificationCenter(Engine& engine);
    ~LocalNotificationCenter() override;
    LocalNotificationCenter(const LocalNotificationCenter&) = delete;
    LocalNotificationCenter& operator=(const LocalNotificationCenter&) = delete;

    // Makes a center, provides it to the engine (as LocalNotifications and as itself) and adds it
    // to the frame.
    static std::shared_ptr<LocalNotificationCenter> Install(Engine& engine);

    int Schedule(const NotificationParams& params) override;
    void CancelAll() override;

    const std::vector<NotificationParams>& Scheduled() const { return scheduled_; }
    const std::vector<DeliveredNotification>& Delivered() const { return delivered_; }
    // Delivers everything still pending now, whatever its delay (tests).
    void DeliverAllNow();
    // The front end takes what was delivered since it last took (Delivered() is emptied).
    std::vector<DeliveredNotification> TakeDelivered();

    // Delivers what has come due, earliest first (in scheduling order among equal times).
    void PostUpdate() override;

  private:
    struct Pending {
        NotificationParams params;
        double due;  // realtimeSinceStartup
    };
    void Deliver(const NotificationParams& params);
    void DeliverDue(bool everything);

    Engine& engine_;
    std::vector<NotificationParams> scheduled_;  // every request, in order (tests read them)
    std::vector<Pending> pending_;
    std::vector<DeliveredNotification> delivered_;
};

}  // namespace velmora
