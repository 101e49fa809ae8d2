/*
 * Checks the rules a notice window keeps while it shows and hides itself: showing does not block
 * the caller, the hide timer runs from creation, and a message arriving during a showing changes
 * the text but not the moment of hiding. Some tests call the window's handler themselves and need
 * no event loop; those about order start real timers, let the loop run until enough strings are
 * recorded, and compare the whole sequence. The last two go through the program's shared windows,
 * which createMessageWindows() and destroyMessageWindows() bring up and take down.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <vector>

#include "clock/IntervalTimer.h"
#include "ui/MessageWindows.h"
#include "ui/NoticeWindow.h"

using namespace korvalen;

namespace {

// the hide timer's ten seconds scaled down to one: the rules are about order, not duration.
constexpr int Interval = 1000;

TEST(TransientWindowTest, TimerRunsFromCreation) {
    NoticeWindow transient;
    EXPECT_TRUE(transient.hideTimer->enabled());
    EXPECT_EQ(transient.hideTimer->interval(), 10'000);
    EXPECT_TRUE(transient.isHidden());
}

TEST(TransientWindowTest, ShowsWithoutBlockingAndOnTop) {
    NoticeWindow transient;
    bool pendingEventRan = false;
    // Due at once, so it would run inside showMessage() if that call handled events; nothing else
    // here turns the loop, and the flag must stay false.
    QTimer::singleShot(0, &transient, [&] { pendingEventRan = true; });

    transient.showMessage(QStringLiteral("Χαμηλή μπαταρία"), MessageKind::Warning);
    EXPECT_TRUE(transient.isVisible());
    // The window's thread runs no events by hand: the event loop paints the notice later.
    EXPECT_FALSE(pendingEventRan) << "showing a notice ran events that were waiting";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(transient.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(transient.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(transient.hideTimer->enabled());
}

TEST(TransientWindowTest, Timer1HidesTheWindowAndStops) {
    NoticeWindow transient;
    transient.showMessage(QStringLiteral("Μήνυμα"), MessageKind::Warning);
    // Called directly in place of waiting ten seconds: the handler alone has to hide the window
    // and stop the timer.
    transient.onHideTimer();
    EXPECT_TRUE(transient.isHidden());
    EXPECT_FALSE(transient.hideTimer->enabled());
}

// Runs the event loop until `done` holds.
template <class Done>
void runUntil(Done done) {
    while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

TEST(TransientWindowTest, ASecondMessageDoesNotLengthenTheShowing) {
    NoticeWindow transient(Interval);
    // A new window's timer is already counting. Stopped here, it starts afresh with the first
    // message, so the times below count from that showing.
    transient.onHideTimer();  // hidden, timer stopped

    std::vector<QString> order;
    QObject::connect(transient.hideTimer, &IntervalTimer::timeout, [&] {
        order.push_back(QStringLiteral("hidden: ") + transient.parts.messageLabel->text());
    });
    // Marks when the second message would have had a full showing: sent at 600 ms it ends at 1600
    // ms, while the hide is due at 1000 ms, counted from the first message.
    QTimer fullShowingOfSecond;
    fullShowingOfSecond.setSingleShot(true);
    fullShowingOfSecond.setInterval(Interval);
    QObject::connect(&fullShowingOfSecond, &QTimer::timeout,
                     [&] { order.push_back(QStringLiteral("a full showing of the second")); });

    transient.showMessage(QStringLiteral("πρώτο"), MessageKind::Warning);
    QTimer::singleShot(Interval * 6 / 10, [&] {
        if (transient.isHidden()) {
            order.push_back(QStringLiteral("first hidden before the second came"));
            return;
        }
        transient.showMessage(QStringLiteral("δεύτερο"), MessageKind::Error);
        order.push_back(QStringLiteral("second shown"));
        fullShowingOfSecond.start();
    });
    const QString stalled = QStringLiteral("first hidden before the second came");
    // After a stall fullShowingOfSecond is not started, so a third entry may never come; the
    // stalled entry then ends the wait by itself.
    runUntil([&] { return order.size() >= 3 || (!order.empty() && order.back() == stalled); });
    if (order.back() == stalled)
        GTEST_SKIP() << "the machine stalled for longer than the test's time scale";

    const std::vector<QString> expected = {QStringLiteral("second shown"),
                                           QStringLiteral("hidden: δεύτερο"),
                                           QStringLiteral("a full showing of the second")};
    EXPECT_EQ(order, expected);
}

TEST(TransientWindowTest, AMessageAfterTheWindowHidItselfGetsAFullShowing) {
    NoticeWindow transient(Interval);
    transient.showMessage(QStringLiteral("πρώτο"), MessageKind::Warning);
    runUntil([&] { return transient.isHidden(); });
    ASSERT_FALSE(transient.hideTimer->enabled());

    // Connected only after the first hiding, so the "hidden" recorded belongs to the second
    // message.
    std::vector<QString> order;
    QObject::connect(transient.hideTimer, &IntervalTimer::timeout,
                     [&] { order.push_back(QStringLiteral("hidden")); });
    transient.showMessage(QStringLiteral("δεύτερο"), MessageKind::Warning);
    EXPECT_TRUE(transient.isVisible());
    QTimer::singleShot(Interval / 2, [&] {
        order.push_back(transient.isVisible() ? QStringLiteral("half way: visible")
                                              : QStringLiteral("half way: hidden"));
    });
    runUntil([&] { return order.size() >= 2; });
    const std::vector<QString> expected = {QStringLiteral("half way: visible"),
                                           QStringLiteral("hidden")};
    EXPECT_EQ(order, expected);
}

TEST(TransientWindowTest, DeviceMessagesReachTheProgramsTransientWindow) {
    createMessageWindows();
    transientDeviceMessages().showTransientMessage(QStringLiteral("ΧΑΡΤΙ ΤΕΛΕΙΩΣΕ"),
                                                   MessageKind::Error);
    NoticeWindow* shown = nullptr;
    // The test holds no pointer to the shared window, so it looks for a visible NoticeWindow among
    // the top-level widgets.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* form = qobject_cast<NoticeWindow*>(window); form && form->isVisible())
            shown = form;
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->parts.messageLabel->text(), QStringLiteral("ΧΑΡΤΙ ΤΕΛΕΙΩΣΕ"));
    EXPECT_FALSE(shown->parts.errorIcon->isHidden());
    destroyMessageWindows();
}

TEST(TransientWindowTest, MessagesWithoutTheWindowAreDropped) {
    // Clears away whatever an earlier test left, so the message finds no window; none may be
    // created for it either.
    destroyMessageWindows();
    showTransientMessage(QStringLiteral("Μήνυμα"), MessageKind::Warning);
    for (QWidget* window : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<NoticeWindow*>(window), nullptr);
}

}  // namespace
