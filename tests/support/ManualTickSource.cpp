#include "tests/support/ManualTickSource.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>

using namespace korvalen;

namespace {

// Counts the events delivered to the objects of the application's thread. A dispatcher does not
// always count them itself: the plain Unix one leaves queued calls out of its answer.
class EventCounter final : public QObject {
  public:
    bool eventFilter(QObject*, QEvent*) override {
        ++count;
        return false;
    }
    std::uint64_t count = 0;
};

}  // namespace

ManualTickSource::ManualTickSource(std::uint32_t startMs) : JumpingTickSource(startMs) {}

ManualTickSource::~ManualTickSource() {
    if (eventCounter_ && QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(eventCounter_.get());
}

bool ManualTickSource::handlePendingEvents() {
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher) return false;
    // An application-wide event filter sees only the events of the application's thread.
    QCoreApplication* application = QCoreApplication::instance();
    if (!eventCounter_ && application && application->thread() == QThread::currentThread()) {
        eventCounter_ = std::make_unique<EventCounter>();
        application->installEventFilter(eventCounter_.get());
    }
    auto* counter = static_cast<EventCounter*>(eventCounter_.get());
    const std::uint64_t before = counter ? counter->count : 0;
    const bool dispatched = dispatcher->processEvents(QEventLoop::AllEvents);
    return counter ? counter->count != before : dispatched;
}
