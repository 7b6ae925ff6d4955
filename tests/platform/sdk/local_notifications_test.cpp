// Tests of local notifications: delivery in real time, order, the log line, cancelling.
#include "platform/sdk/local_notifications.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "platform/core/log.h"

namespace velmora {
namespace {

// Schedules notifications on a center installed in an engine, runs frames and compares what was
// delivered or logged. Note() fills in four fields and leaves the others at their defaults;
// Titles() reduces the delivered list to strings, so that one comparison checks both content and
// order. Due notifications are handed out during a frame, or at once by DeliverAllNow, and stay in
// Delivered() until TakeDelivered() removes them.
NotificationParams Note(int id, double delay, std::string title, std::string message) {
    NotificationParams p;
    p.id = id;
    p.delaySeconds = delay;
    p.title = std::move(title);
    p.message = std::move(message);
    return p;
}

std::vector<std::string> Titles(const std::vector<DeliveredNotification>& delivered) {
    std::vector<std::string> titles;
    for (const auto& d : delivered) titles.push_back(d.params.title);
    return titles;
}

class LocalNotificationsTest : public testing::Test {
  protected:
    void Frames(int n, float dt = 0.25f) {
        for (int i = 0; i < n; ++i) engine.Frame(dt);
    }
    // Must come before center, whose initializer installs into it. The log capture is declared
    // last, so it starts once the center exists.
    Engine engine;
    std::shared_ptr<LocalNotificationCenter> center = LocalNotificationCenter::Install(engine);
    Debug::LogCapture log;
};

TEST_F(LocalNotificationsTest, DeliveredWhenItsDelayHasPassedAndLoggedOnce) {
    NotificationParams p = Note(17, 5, "Velmora", "You are registered Succesfully");
    p.ticker = "Ticker";
    p.largeIcon = "app_icon";
    // Schedule returns the id the caller chose.
    EXPECT_EQ(center->Schedule(p), 17);
    Frames(19);  // 4.75 s
    EXPECT_TRUE(center->Delivered().empty());
    EXPECT_EQ(log.Count("Notification: Velmora: You are registered Succesfully"), 0);
    Frames(1);  // 5 s
    ASSERT_EQ(center->Delivered().size(), 1u);
    const DeliveredNotification& d = center->Delivered()[0];
    EXPECT_EQ(d.params.id, 17);
    EXPECT_EQ(d.params.ticker, "Ticker");
    EXPECT_EQ(d.params.largeIcon, "app_icon");
    // 0.25 has an exact binary form, so twenty frames add up to 5.0 without rounding error.
    EXPECT_DOUBLE_EQ(d.deliveredAt, 5.0);
    Frames(20);
    EXPECT_EQ(center->Delivered().size(), 1u);
    EXPECT_EQ(log.Count("Notification: Velmora: You are registered Succesfully"), 1);
}

TEST_F(LocalNotificationsTest, PausedGameStillDelivers) {
    // With game time stopped, four frames still add up to one second of real time.
    engine.time.timeScale = 0;
    center->Schedule(Note(1, 1, "t", "m"));
    Frames(4);
    EXPECT_EQ(center->Delivered().size(), 1u);
}

TEST_F(LocalNotificationsTest, DeliveredEarliestFirstAndInSchedulingOrderAmongEquals) {
    center->Schedule(Note(1, 2, "late", ""));
    center->Schedule(Note(2, 1, "first", ""));
    center->Schedule(Note(3, 1, "second", ""));
    center->Schedule(Note(4, 0.5, "early", ""));
    // Only the 0.5 s note is due by now; the two at 1 s and the one at 2 s stay pending.
    Frames(3);  // 0.75 s
    EXPECT_EQ(Titles(center->Delivered()), (std::vector<std::string>{"early"}));
    // Forced delivery keeps the due order: both 1 s notes in scheduling order, then the 2 s one,
    // although that was scheduled first.
    center->DeliverAllNow();
    EXPECT_EQ(Titles(center->Delivered()), (std::vector<std::string>{"early", "first", "second", "late"}));
}

TEST_F(LocalNotificationsTest, SameFrameDeliveryIsInDueOrder) {
    // Both fall due within the same 0.25 s frame but are scheduled in reverse, so delivering in
    // scheduling order would give "b" first.
    center->Schedule(Note(1, 0.2, "b", ""));
    center->Schedule(Note(2, 0.1, "a", ""));
    Frames(1);
    EXPECT_EQ(Titles(center->Delivered()), (std::vector<std::string>{"a", "b"}));
}

TEST_F(LocalNotificationsTest, CancelAllDropsOnlyWhatIsPending) {
    center->Schedule(Note(1, 0.25, "shown", ""));
    center->Schedule(Note(2, 5, "dropped", ""));
    Frames(1);
    center->CancelAll();
    // Ten more seconds, well past the 5 s delay, show that the cancelled note never arrives.
    Frames(40);
    EXPECT_EQ(Titles(center->Delivered()), (std::vector<std::string>{"shown"}));
    // Scheduled() still counts the delivered and the cancelled note, so it is a record of
    // requests, not the pending queue.
    EXPECT_EQ(center->Scheduled().size(), 2u);
    // Cancelling does not close the center; later notes are delivered as usual.
    center->Schedule(Note(3, 0, "after", ""));
    Frames(1);
    EXPECT_EQ(Titles(center->Delivered()), (std::vector<std::string>{"shown", "after"}));
}

TEST_F(LocalNotificationsTest, NegativeOrNanDelayDeliversAtTheNextFrame) {
    center->Schedule(Note(1, -3, "negative", ""));
    // NaN compares false with every number, so an unhandled one would never count as due and would
    // upset sorting by due time.
    center->Schedule(Note(2, std::numeric_limits<double>::quiet_NaN(), "nan", ""));
    // Even a note that is already due waits for a frame; Schedule itself delivers nothing.
    EXPECT_TRUE(center->Delivered().empty());
    Frames(1);
    EXPECT_EQ(Titles(center->Delivered()), (std::vector<std::string>{"negative", "nan"}));
}

TEST_F(LocalNotificationsTest, TheFrontEndTakesWhatWasDelivered) {
    center->Schedule(Note(1, 0, "one", ""));
    Frames(1);
    EXPECT_EQ(Titles(center->TakeDelivered()), (std::vector<std::string>{"one"}));
    EXPECT_TRUE(center->Delivered().empty());
    // Taking empties the list, so a second call returns nothing and each notification is handed
    // over once.
    EXPECT_TRUE(center->TakeDelivered().empty());
}

TEST_F(LocalNotificationsTest, GameCodeReachesItThroughTheInterface) {
    LocalNotifications* notifications = engine.Get<LocalNotifications>();
    ASSERT_NE(notifications, nullptr);
    EXPECT_EQ(engine.Get<LocalNotificationCenter>(), center.get());
    notifications->Schedule(Note(9, 0, "Notification by Velmora", "Hello"));
    Frames(1);
    EXPECT_EQ(log.Count("Notification: Notification by Velmora: Hello"), 1);
    notifications->Schedule(Note(10, 1, "x", "y"));
    notifications->CancelAll();
    // Two seconds pass the 1 s delay, so the count stays at one only because of the cancel.
    Frames(8);
    EXPECT_EQ(center->Delivered().size(), 1u);
}

}  // namespace
}  // namespace velmora
