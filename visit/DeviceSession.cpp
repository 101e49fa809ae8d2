/*
 * Queues requests for the device's thread and runs them one at a time. Each request fills the one
 * slot of its kind, replacing what waited there, and calls dispatch(), which starts nothing while
 * another request runs. The worker's report comes back on the session's thread, emits the result
 * and calls finished(), which dispatches again.
 */
#include "visit/DeviceSession.h"

#include <QScopeGuard>

#include "casio/CasioReader.h"
#include "readout/EarlierFileLoad.h"
#include "visit/DeviceWorker.h"

namespace korvalen {

DeviceSession::DeviceMaker DeviceSession::casioDeviceMaker(TickSource& clock) {
    return [&clock](const DeviceChoice& choice, DeviceMessages* messages) {
        auto reader = std::make_unique<CasioReader>(choice.type, choice.line, messages);
        reader->setClock(clock);
        return std::unique_ptr<FiscalMemoryDevice>(std::move(reader));
    };
}

// The worker keeps a reference to stop_, so stop_ is declared before thread_: it is built first
// and destroyed after the thread object.
DeviceSession::DeviceSession(QObject* parent)
    : QObject(parent),
      maker_(casioDeviceMaker()),
      replayer_([](const FiscalMemoryImage& image, DeviceMessages* messages,
                   const StopRequest* stop) { return replayImageRead(image, messages, stop); }),
      earlierLoader_([](const QString& fileName) { return korvalen::loadEarlierFile(fileName); }),
      // The device is made on its thread and freed there too, once its last request ended.
      thread_(std::make_unique<WorkerThread<DeviceWorker>>(
          this, std::make_unique<DeviceWorker>(*this, stop_), QStringLiteral("device"))) {}

DeviceSession::~DeviceSession() {
    stop();
    thread_->end(false);
}

void DeviceSession::choose(const DeviceChoice& choice) {
    pendingChoice_ = choice;
    dispatch();
}

void DeviceSession::read(ReadAsked asked) {
    pendingRead_ = std::move(asked);
    dispatch();
}

void DeviceSession::openImage(const QString& fileName) {
    pendingImage_ = fileName;
    dispatch();
}

void DeviceSession::loadEarlierFile(const QString& fileName) {
    pendingEarlier_ = fileName;
    dispatch();
}

// A waiting choice is kept: after a stopped read the new device still connects. What runs stays
// busy until its report arrives.
void DeviceSession::stop() {
    pendingRead_.reset();
    pendingImage_.reset();
    pendingEarlier_.reset();
    if (busy()) {
        stop_.request();
        // An event of nothing wakes the device's wait, which then sees the stop request.
        thread_->wake();
    }
    emit requestsChanged();
}

// A waiting choice goes first: with an image and a choice both waiting behind a read, the device
// connects and then the image opens. The guard emits on every return path.
void DeviceSession::dispatch() {
    const auto changed = qScopeGuard([this] { emit requestsChanged(); });
    if (busy()) return;
    if (pendingChoice_) {
        const DeviceChoice choice = *std::exchange(pendingChoice_, std::nullopt);
        running_ = Request::Connect;
        // Cleared before the signal, so a stop asked by one of its handlers is not wiped out. With
        // running_ already set, a request made there waits in its slot.
        stop_.clear();
        emit connecting(choice);
        post([choice, maker = maker_](DeviceWorker& worker) { worker.choose(choice, maker); });
        return;
    }
    if (pendingRead_) {
        ReadAsked asked = *std::exchange(pendingRead_, std::nullopt);
        running_ = Request::Read;
        stop_.clear();
        emit readStarted();
        post([asked = std::move(asked), location = archiveLocation_](DeviceWorker& worker) {
            worker.read(asked, location);
        });
        return;
    }
    if (pendingImage_) {
        const QString fileName = *std::exchange(pendingImage_, std::nullopt);
        running_ = Request::OpenImage;
        stop_.clear();
        emit imageOpening(fileName);
        post([fileName, replayer = replayer_, location = archiveLocation_](DeviceWorker& worker) {
            worker.openImage(fileName, replayer, location);
        });
        return;
    }
    if (pendingEarlier_) {
        const QString fileName = *std::exchange(pendingEarlier_, std::nullopt);
        running_ = Request::LoadEarlier;
        stop_.clear();
        post([fileName, loader = earlierLoader_](DeviceWorker& worker) {
            worker.loadEarlier(fileName, loader);
        });
        return;
    }
    emit idle();
}

// Called after the result's signal, so that signal's handlers still see busy() true and what they
// ask for starts here.
void DeviceSession::finished() {
    running_ = Request::None;
    dispatch();
}

void DeviceSession::post(std::function<void(DeviceWorker&)> job) {
    // Posted only while nothing runs there: a request never lands inside another one's wait.
    thread_->post(std::move(job));
}

}  // namespace korvalen
