/*
 * Carries out the session's requests on the device's thread: connecting, reading, opening an image
 * and loading an earlier file. Each request builds a report by value, then posts one closure that
 * emits the matching signal and calls the session's finished(), without which the session would
 * stay busy. Connecting leaves behind the device, its recorder and the connection's transactions,
 * which later reads use. Reads and images set the archive's location first, because the base
 * lookup and keep() both go through archive_.
 */
#include "visit/DeviceWorker.h"

#include <QDateTime>
#include <exception>

#include "common/DateTime.h"
#include "image/ImageRecorder.h"
#include "readout/ImageReplay.h"
#include "serial/SerialPort.h"
#include "visit/ArchiveSession.h"

namespace korvalen {

// Device messages go to the session's thread; the device does not wait for them to be shown.
class DeviceWorker::PostedMessages final : public DeviceMessages {
  public:
    explicit PostedMessages(DeviceWorker& worker) : worker_(worker) {}
    void showTransientMessage(const QString& text, MessageKind kind) override {
        worker_.tell(
            [text, kind](DeviceSession& session) { emit session.deviceMessage(text, kind); });
    }

  private:
    DeviceWorker& worker_;
};

DeviceWorker::DeviceWorker(DeviceSession& session, const StopRequest& stop)
    : session_(session), stop_(stop), messages_(std::make_unique<PostedMessages>(*this)) {}

// Defined here because the header only declares PostedMessages and ImageRecorder, and their
// unique_ptr members need the whole types to be destroyed.
DeviceWorker::~DeviceWorker() = default;

// The report runs later on another thread, so callers capture copies, not references to their
// locals.
void DeviceWorker::tell(std::function<void(DeviceSession&)> report) {
    postTo(&session_, [session = &session_, report = std::move(report)] { report(*session); });
}

// The device goes first: it was given a plain pointer to the recorder.
void DeviceWorker::release() {
    device_.reset();
    recorder_.reset();
    archive_.release();
}

// The lambda writes each type it is asked to connect into the report, so the report names the type
// tried last, also when that attempt throws. An exception becomes a closed line with its text as
// the error.
void DeviceWorker::choose(const DeviceChoice& choice, const DeviceSession::DeviceMaker& maker) {
    ConnectionReport report{choice, {}, {}};
    try {
        const Recognised recognised = connectRecognising(
            choice.type,
            [&](PrinterType type) {
                report.choice.type = type;
                return connectDevice(report.choice, maker);
            },
            stop_);
        report.connection = recognised.connection;
        report.chosenType = recognised.chosenType;
    } catch (const std::exception& error) {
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
    // The old device is freed before the new one is made, so the two never exist together, even
    // when both are for the same line. If the maker throws, device_ stays null.
    device_.reset();
    choice_ = choice;
    device_ = maker(choice, messages_.get());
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
    // The device gets a plain pointer. The recorder before this one could be replaced above
    // because the device that used it was already gone.
    device_->setRecorder(recorder_.get());
    connection_ = device_->connect();
    // Copied right after connecting, so that each later read can begin its image with the same
    // connection transactions.
    connectionTransactions_ = recorder_->image().transactions;
    return connection_;
}

void DeviceWorker::read(const ReadAsked& asked, const QString& archiveLocation) {
    archive_.setLocation(archiveLocation);
    const VisitReport report = runRead(asked);
    tell([report](DeviceSession& session) {
        emit session.readFinished(report);
        session.finished();
    });
}

VisitReport DeviceWorker::runRead(const ReadAsked& asked) {
    VisitReport report;
    // There is no device before the first choice, or after a maker that threw.
    if (!device_) {
        report.read.outcome.result = ReadResult::WrongPort;
        report.read.outcome.failure.kind = DeviceFailure::Kind::WrongPort;
        return report;
    }
    ReadAsked request = asked;
    if (asked.newOnly) {
        // The base is the archive's latest read of the printer that answered the connection.
        auto archive = archive_.archive(archiveOffFault());
        // A failed opening of the archive is turned into the lookup's own result type, so one
        // check below covers both faults. Either one ends the visit before the printer is read. A
        // lookup that succeeds with an empty base is no fault: the empty base is passed on and the
        // read goes ahead.
        auto base = archive ? newOnlyBaseOf(**archive, connection_)
                            : ArchiveResult<std::optional<ReadBase>>(unexpected(archive.error()));
        if (!base) {
            report.baseFault = base.error();
            return report;
        }
        request.newOnlyBase = std::move(*base);
    }
    // The image of this read: the connection's transactions, then the read's own.
    report.read = readVisit(*device_,
                            readRequestFor(choice_.type, choice_.line.port, recorder_.get(),
                                           connectionTransactions_, request),
                            [this](ReadPhase phase, std::int32_t zCount) {
                                tell([phase, zCount](DeviceSession& session) {
                                    emit session.readPhase(phase, zCount);
                                });
                            });
    if (report.read.outcome.result != ReadResult::Done) return report;
    report.shown = shownOfRead(report.read, choice_.type, choice_.line.port, now(),
                               QDateTime::currentDateTime().offsetFromUtc());
    // A read whose rows were refused is still shown, but not kept.
    if (!report.read.rowsRefused) report.kept = keep(*report.shown);
    return report;
}

// An empty optional means that keeping was not tried: no archive is set, or the read gives nothing
// to store. A result holding a fault means that it was tried and failed.
std::optional<ArchiveResult<KeptRead>> DeviceWorker::keep(const ShownRead& shown) {
    if (archive_.location().isEmpty()) return std::nullopt;
    const std::optional<ReadToStore> read = shown.toStore();
    if (!read) return std::nullopt;
    auto archive = archive_.archive(archiveOffFault());
    if (!archive) return ArchiveResult<KeptRead>(unexpected(archive.error()));
    return keepRead(**archive, *read, shown.rows, shown.firstZFromPrinter);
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
    if (report.replay.result == ReadResult::Done) {
        // The image is moved into the report last, because building the shown read still needs it.
        // A replay that was not Done gets neither a shown read nor an image, and its failure is
        // prefixed with the file's name.
        report.shown = shownOfReplay(*image, report.replay);
        report.kept = keep(*report.shown);
        report.image = std::move(*image);
    } else
        report.replay.failure = QStringLiteral("%1: %2").arg(fileName, report.replay.failure);
    return report;
}

void DeviceWorker::openImage(const QString& fileName, const DeviceSession::ImageReplayer& replayer,
                             const QString& archiveLocation) {
    archive_.setLocation(archiveLocation);
    ImageOpenReport report;
    try {
        report = openedImage(fileName, replayer);
    } catch (const std::exception& error) {
        // The exception left openedImage() before its report was assigned, so the file's name has
        // to be set again here.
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
        // Drops whatever was set before the exception, so the report carries the error without a
        // file.
        report.earlier.reset();
        report.error = QString::fromUtf8(error.what());
    }
    tell([report](DeviceSession& session) {
        emit session.earlierFileLoaded(report);
        session.finished();
    });
}

}  // namespace korvalen
