/*
 * Carries out the session's requests one call at a time: connecting a device, reading it, opening
 * an image and loading an earlier file. Nothing is returned to the caller; results, progress and
 * messages go through `tell`, which queues them for the session's thread. Each request ends with
 * one queued call that emits its result signal and then calls `finished()`. `choose` leaves behind
 * the device, its choice, the recorder and the connection's transactions, and `read` builds on
 * these, so a connection has to come first.
 */
#include "readout/DeviceWorker.h"

#include <exception>

#include "image/ImageRecorder.h"
#include "readout/ImageReplay.h"
#include "readout/PhaseWatch.h"
#include "readout/PrinterRecognition.h"
#include "serial/SerialPort.h"

namespace korvalen {

// Device messages go to the session's thread; the device does not wait for them to be shown.
class DeviceWorker::PostedMessages final : public DeviceMessages {
  public:
    explicit PostedMessages(DeviceWorker& worker) : worker_(worker) {}
    // The text and kind are captured by value, because the lambda runs after this call has
    // returned.
    void showTransientMessage(const QString& text, MessageKind kind) override {
        worker_.tell([text, kind](DeviceSession& session) {
            emit session.deviceMessage(text, kind);
        });
    }

  private:
    DeviceWorker& worker_;
};

// `PostedMessages` only stores the reference to this worker here, so it may be made while the
// worker is still being constructed.
DeviceWorker::DeviceWorker(DeviceSession& session, const StopRequest& stop)
    : session_(session), stop_(stop), messages_(std::make_unique<PostedMessages>(*this)) {}

DeviceWorker::~DeviceWorker() = default;

// The session is the context object, so the report runs on its thread and Qt drops it if the
// session is gone by then. Queued calls arrive in the order they were posted, which keeps progress
// ahead of the result it belongs to.
void DeviceWorker::tell(std::function<void(DeviceSession&)> report) {
    QMetaObject::invokeMethod(
        &session_, [session = &session_, report = std::move(report)] { report(*session); },
        Qt::QueuedConnection);
}

void DeviceWorker::release() {
    // The device goes first, since it was given a plain pointer to the recorder.
    device_.reset();
    recorder_.reset();
}

void DeviceWorker::choose(const DeviceChoice& choice, const DeviceSession::DeviceMaker& maker) {
    ConnectionReport report{choice, {}, {}};
    try {
        report.connection = connectDevice(choice, maker);
        // A printer of the other type is made again as its own: its records would not decode.
        if (const auto found = otherTypeAnswered(choice.type, report.connection);
            found && !stop_.requested()) {
            report.chosenType = choice.type;
            // The second `connectDevice` stores this changed choice in `choice_`, so a later read
            // is made with the type that answered, while `chosenType` keeps what the user had
            // picked.
            report.choice.type = *found;
            report.connection = connectDevice(report.choice, maker);
        }
    } catch (const std::exception& error) {
        // The exception may come from the second `connectDevice`, when the report still holds the
        // first attempt's connection, perhaps with its line open; both fields are therefore
        // overwritten.
        report.connection.lineOpen = false;
        report.connection.lineError = QString::fromUtf8(error.what());
    }
    tell([report](DeviceSession& session) {
        emit session.connected(report);
        session.finished();
    });
}

Connection DeviceWorker::connectDevice(const DeviceChoice& choice,
                                       const DeviceSession::DeviceMaker& maker) {
    // The old device must be gone before a new one is made, perhaps for the same port, and before
    // the recorder it points to is replaced.
    device_.reset();
    choice_ = choice;
    device_ = maker(choice, messages_.get());
    // The stop request, the callbacks and the recorder are all set before `connect()`, so that
    // they already apply while the connection is being made.
    device_->setStopRequest(&stop_);
    device_->setProgress([this](qint64 received, qint64 expected) {
        tell([received, expected](DeviceSession& session) {
            emit session.progress(received, expected);
        });
    });
    device_->setLineLossWatch([this](const QString& reason) {
        tell([reason](DeviceSession& session) { emit session.lineLost(reason); });
    });
    // Every transaction from the connection on is kept for the image of the next read.
    recorder_ = std::make_unique<ImageRecorder>();
    recorder_->start();
    device_->setRecorder(recorder_.get());
    const Connection connection = device_->connect();
    // Taken right after connecting, when the recorder holds the connection's transactions and none
    // of a read; `runRead` hands them on separately.
    connectionTransactions_ = recorder_->image().transactions;
    return connection;
}

void DeviceWorker::read(const ReadAsked& asked) {
    const ReadReport report = runRead(asked);
    tell([report](DeviceSession& session) {
        emit session.readFinished(report);
        session.finished();
    });
}

ReadReport DeviceWorker::runRead(const ReadAsked& asked) {
    // Without a device there is nothing to ask, so the read ends at once with a wrong port
    // failure.
    if (!device_) {
        ReadReport report;
        report.outcome.result = ReadResult::WrongPort;
        report.outcome.failure.kind = DeviceFailure::Kind::WrongPort;
        return report;
    }
    // The image of this read: the connection's transactions, then the read's own.
    ReadRequest request;
    request.type = choice_.type;
    request.port = choice_.line.port;
    request.recorder = recorder_.get();
    request.connectionTransactions = connectionTransactions_;
    // The request only points to the key inside `asked`, which stays alive because `performRead`
    // finishes before this method returns.
    if (asked.signingKey) request.signingKey = &*asked.signingKey;
    request.signingKeyFile = asked.signingKeyFile;
    request.newOnlyBase = asked.newOnlyBase;
    // The read goes through this wrapper instead of straight to the device, which is how each
    // phase it notices reaches the session as `readPhase`.
    PhaseWatch watched(*device_, [this](ReadPhase phase, std::int32_t zCount) {
        tell([phase, zCount](DeviceSession& session) { emit session.readPhase(phase, zCount); });
    });
    return performRead(watched, request);
}

ImageOpenReport DeviceWorker::openedImage(const QString& fileName,
                                          const DeviceSession::ImageReplayer& replayer) {
    ImageOpenReport report;
    report.fileName = fileName;
    Expected<FiscalMemoryImage> image = loadImage(fileName);
    if (!image) {
        report.replay.failure = image.error();
        return report;
    }
    report.replay = replayer(*image, messages_.get(), &stop_);
    // The image is handed over only when its replay was good; otherwise the failure text gets the
    // file name in front.
    if (report.replay.result == ReadResult::Done)
        report.image = std::move(*image);
    else
        report.replay.failure = QStringLiteral("%1: %2").arg(fileName, report.replay.failure);
    return report;
}

void DeviceWorker::openImage(const QString& fileName,
                             const DeviceSession::ImageReplayer& replayer) {
    ImageOpenReport report;
    try {
        report = openedImage(fileName, replayer);
    } catch (const std::exception& error) {
        // When `openedImage` throws, the assignment to `report` never happened, so the file name
        // has to be filled in again here.
        report.fileName = fileName;
        report.replay.result = ReadResult::CommunicationProblem;
        report.replay.failure = QString::fromUtf8(error.what());
    }
    tell([report](DeviceSession& session) {
        emit session.imageOpened(report);
        session.finished();
    });
}

void DeviceWorker::loadEarlier(const QString& fileName,
                               const DeviceSession::EarlierFileLoader& loader) {
    EarlierFileReport report;
    report.fileName = fileName;
    try {
        Expected<EarlierFile> earlier = loader(fileName);
        if (earlier)
            report.earlier = std::move(*earlier);
        else
            report.error = earlier.error();
    } catch (const std::exception& error) {
        // Clears the rows so that the report carries an error alone and not both.
        report.earlier.reset();
        report.error = QString::fromUtf8(error.what());
    }
    tell([report](DeviceSession& session) {
        emit session.earlierFileLoaded(report);
        session.finished();
    });
}

}  // namespace korvalen
