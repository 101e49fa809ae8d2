#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <vector>

#include "common/IntervalTimer.h"
#include "ui/MessageDialogs.h"
#include "ui/TDialog2Form.h"

namespace {

// Timer1's ten seconds scaled down to one: the rules are about order, not duration.
constexpr int Interval = 1000;

TEST(TransientWindowTest, TimerRunsFromCreation) {
    T_Dialog2Form transient;
    EXPECT_TRUE(transient.Timer1->enabled());
    EXPECT_EQ(transient.Timer1->interval(), 10'000);
    EXPECT_TRUE(transient.isHidden());
}

TEST(TransientWindowTest, ShowsWithoutBlockingAndOnTop) {
    T_Dialog2Form transient;
    bool pendingEventRan = false;
    QTimer::singleShot(0, &transient, [&] { pendingEventRan = true; });

    transient.ShowMessage(QStringLiteral("Χαμηλή μπαταρία"), MessageKind::Warning);
    EXPECT_TRUE(transient.isVisible());
    EXPECT_TRUE(pendingEventRan) << "events waiting when it was shown have been processed";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(transient.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(transient.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(transient.Timer1->enabled());
}

TEST(TransientWindowTest, Timer1HidesTheWindowAndStops) {
    T_Dialog2Form transient;
    transient.ShowMessage(QStringLiteral("Μήνυμα"), MessageKind::Warning);
    transient.Timer1Timer();
    EXPECT_TRUE(transient.isHidden());
    EXPECT_FALSE(transient.Timer1->enabled());
}

// Runs the event loop until `done` holds.
template <class Done>
void RunUntil(Done done) {
    while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

TEST(TransientWindowTest, ASecondMessageDoesNotLengthenTheShowing) {
    T_Dialog2Form transient(Interval);
    transient.Timer1Timer();  // hidden, timer stopped

    std::vector<QString> order;
    QObject::connect(transient.Timer1, &TIntervalTimer::timeout, [&] {
        order.push_back(QStringLiteral("hidden: ") + transient.Parts.LblMessage->text());
    });
    QTimer fullShowingOfSecond;
    fullShowingOfSecond.setSingleShot(true);
    fullShowingOfSecond.setInterval(Interval);
    QObject::connect(&fullShowingOfSecond, &QTimer::timeout,
                     [&] { order.push_back(QStringLiteral("a full showing of the second")); });

    transient.ShowMessage(QStringLiteral("πρώτο"), MessageKind::Warning);
    QTimer::singleShot(Interval * 6 / 10, [&] {
        if (transient.isHidden()) {
            order.push_back(QStringLiteral("first hidden before the second came"));
            return;
        }
        transient.ShowMessage(QStringLiteral("δεύτερο"), MessageKind::Error);
        order.push_back(QStringLiteral("second shown"));
        fullShowingOfSecond.start();
    });
    const QString stalled = QStringLiteral("first hidden before the second came");
    RunUntil([&] { return order.size() >= 3 || (!order.empty() && order.back() == stalled); });
    if (order.back() == stalled)
        GTEST_SKIP() << "the machine stalled for longer than the test's time scale";

    const std::vector<QString> expected = {QStringLiteral("second shown"),
                                           QStringLiteral("hidden: δεύτερο"),
                                           QStringLiteral("a full showing of the second")};
    EXPECT_EQ(order, expected);
}

TEST(TransientWindowTest, AMessageAfterTheWindowHidItselfGetsAFullShowing) {
    T_Dialog2Form transient(Interval);
    transient.ShowMessage(QStringLiteral("πρώτο"), MessageKind::Warning);
    RunUntil([&] { return transient.isHidden(); });
    ASSERT_FALSE(transient.Timer1->enabled());

    std::vector<QString> order;
    QObject::connect(transient.Timer1, &TIntervalTimer::timeout,
                     [&] { order.push_back(QStringLiteral("hidden")); });
    transient.ShowMessage(QStringLiteral("δεύτερο"), MessageKind::Warning);
    EXPECT_TRUE(transient.isVisible());
    QTimer::singleShot(Interval / 2, [&] {
        order.push_back(transient.isVisible() ? QStringLiteral("half way: visible")
                                              : QStringLiteral("half way: hidden"));
    });
    RunUntil([&] { return order.size() >= 2; });
    const std::vector<QString> expected = {QStringLiteral("half way: visible"),
                                           QStringLiteral("hidden")};
    EXPECT_EQ(order, expected);
}

TEST(TransientWindowTest, DeviceMessagesReachTheProgramsTransientWindow) {
    CreateMessageWindows();
    TransientDeviceMessages().ShowTransientMessage(QStringLiteral("ΧΑΡΤΙ ΤΕΛΕΙΩΣΕ"),
                                                   MessageKind::Error);
    T_Dialog2Form* shown = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* form = qobject_cast<T_Dialog2Form*>(window); form && form->isVisible())
            shown = form;
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->Parts.LblMessage->text(), QStringLiteral("ΧΑΡΤΙ ΤΕΛΕΙΩΣΕ"));
    EXPECT_FALSE(shown->Parts.Image4->isHidden());
    DestroyMessageWindows();
}

TEST(TransientWindowTest, MessagesWithoutTheWindowAreDropped) {
    DestroyMessageWindows();
    ShowTransientMessage(QStringLiteral("Μήνυμα"), MessageKind::Warning);
    for (QWidget* window : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<T_Dialog2Form*>(window), nullptr);
}

}  // namespace
