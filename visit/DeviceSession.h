#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "archive/ArchiveResult.h"
#include "casio/PrinterTypes.h"
#include "clock/TickSource.h"
#include "common/StopRequest.h"
#include "device/DeviceMessages.h"
#include "device/FiscalMemoryDevice.h"
#include "image/FiscalMemoryImage.h"
#include "image/SigningKey.h"
#include "readout/ExportFile.h"
#include "readout/FiscalMemoryRead.h"
#include "readout/ImageReplay.h"
#include "readout/ReadPipeline.h"
#include "readout/ReadProgressText.h"
#include "serial/LineChoice.h"
#include "visit/KeepRead.h"
#include "visit/PrinterVisit.h"
#include "visit/ShownRead.h"
#include "visit/WorkerThread.h"

namespace korvalen {

class DeviceWorker;

// The printer type and line the user chose.
struct DeviceChoice {
    PrinterType type = PrinterType::CasioFp500;
    LineChoice line;
};

// What a visit's read came to: the read's report, the read as it is shown once it was good,
// and, with an archive, what keeping it there came to (or why the base of a read of the new Z
// reports could not be looked up, and then nothing was read).
struct VisitReport {
    ReadReport read;
    std::optional<ShownRead> shown;
    std::optional<ArchiveResult<KeptRead>> kept;
    std::optional<ArchiveFault> baseFault;
};

// What a connection came to. A printer found of the other type than the one chosen is connected
// again as its own type: `choice` then names that type and `chosenType` the one chosen.
struct ConnectionReport {
    DeviceChoice choice;
    Connection connection;
    std::optional<PrinterType> chosenType;  // set only when the type was switched
};

// What opening an image came to: its replay's report (its failure a whole sentence naming the
// file), and the image when the replay was Done.
struct ImageOpenReport {
    QString fileName;
    ReplayReport replay;
    std::optional<FiscalMemoryImage> image;
    std::optional<ShownRead> shown;  // when the replay was Done
    std::optional<ArchiveResult<KeptRead>> kept;
};

// What loading a comparison's earlier file came to: the file, or why not.
struct EarlierFileReport {
    QString fileName;
    std::optional<EarlierFile> earlier;
    QString error;
};

// A fiscal printer on a thread of its own (a WorkerThread). Its owner asks by values and hears
// back by values, through the signals below on its own thread: it never waits on the printer,
// and none of its handlers runs inside a wait of the device. One request runs at a time; a choice
// made while one runs waits for it, and the newest choice wins. An image's opening and a
// comparison's earlier file (which may be an image, replayed) run there too, like a read: nothing
// on the owner's thread waits for a replay. A good read or image is kept in the archive there as
// well, at the end of its request, and a read of the new Z reports looks up its base there: a
// visit is one request.
class DeviceSession : public QObject {
    Q_OBJECT

  public:
    // Makes the device of a choice on the device's thread; its messages go to `messages`.
    using DeviceMaker = std::function<std::unique_ptr<FiscalMemoryDevice>(
        const DeviceChoice& choice, DeviceMessages* messages)>;
    // The program's CASIO devices; every wait of theirs runs on `clock` (not owned: a test's
    // clock must outlive the devices).
    static DeviceMaker casioDeviceMaker(TickSource& clock = systemTickSource());
    // Replays an opened image on the device's thread, stopping at `stop`.
    using ImageReplayer = std::function<ReplayReport(
        const FiscalMemoryImage& image, DeviceMessages* messages, const StopRequest* stop)>;
    // Loads a comparison's earlier file on the device's thread: the file, or why not.
    using EarlierFileLoader = std::function<Expected<EarlierFile>(const QString& fileName)>;

    explicit DeviceSession(QObject* parent = nullptr);
    // Stops what runs and lets its transaction let go of the line before the thread ends.
    ~DeviceSession() override;

    // Used from the next choice on.
    void setDeviceMaker(DeviceMaker maker) { maker_ = std::move(maker); }
    // Used from the next request on: the defaults are replayImageRead and loadEarlierFile.
    void setImageReplayer(ImageReplayer replayer) { replayer_ = std::move(replayer); }
    void setEarlierFileLoader(EarlierFileLoader loader) { earlierLoader_ = std::move(loader); }

    // The archive reads and images are kept in from the next request on; empty: none.
    void setArchiveLocation(const QString& location) { archiveLocation_ = location.trimmed(); }

    // Replaces the device with one for `choice` and connects it.
    void choose(const DeviceChoice& choice);
    // Reads the fiscal memory, after the connection when one runs.
    void read(ReadAsked asked = {});
    // Loads the image in `fileName` and replays its read.
    void openImage(const QString& fileName);
    // Loads the earlier file in `fileName` for a comparison.
    void loadEarlierFile(const QString& fileName);
    // Stops the running request at its next safe point; a read, an image or an earlier file
    // that waits is dropped.
    void stop();

    bool busy() const { return running_ != Request::None; }
    bool reading() const { return running_ == Request::Read; }
    bool openingImage() const { return running_ == Request::OpenImage; }
    // A read or an image's opening runs: «Διακοπή» stops it.
    bool stoppable() const { return reading() || openingImage(); }
    // A read, an image's opening or an earlier file's load runs or waits.
    bool fileWorkAhead() const {
        return running_ == Request::Read || running_ == Request::OpenImage ||
               running_ == Request::LoadEarlier || pendingRead_ || pendingImage_ || pendingEarlier_;
    }
    // An earlier file's load runs or waits.
    bool loadingEarlierFile() const {
        return running_ == Request::LoadEarlier || pendingEarlier_.has_value();
    }

  signals:
    void connecting(const DeviceChoice& choice);
    void connected(const ConnectionReport& report);
    void readStarted();
    void readFinished(const VisitReport& report);
    void imageOpening(const QString& fileName);
    void imageOpened(const ImageOpenReport& report);
    void earlierFileLoaded(const EarlierFileReport& report);
    void progress(qint64 received, qint64 expected);
    // A part of the read begins: its progress is told from here on.
    void readPhase(ReadPhase phase, int zCount);
    void deviceMessage(const QString& text, MessageKind kind);
    void lineLost(const QString& reason);
    // Nothing runs and nothing waits.
    void idle();
    // What runs or waits changed.
    void requestsChanged();

  private:
    friend class DeviceWorker;
    enum class Request { None, Connect, Read, OpenImage, LoadEarlier };

    void dispatch();
    void finished();
    // Runs `job` on the device's thread.
    void post(std::function<void(DeviceWorker&)> job);

    DeviceMaker maker_;
    ImageReplayer replayer_;
    EarlierFileLoader earlierLoader_;
    QString archiveLocation_;
    StopRequest stop_;
    std::unique_ptr<WorkerThread<DeviceWorker>> thread_;
    Request running_ = Request::None;
    std::optional<DeviceChoice> pendingChoice_;
    std::optional<QString> pendingImage_;
    std::optional<QString> pendingEarlier_;
    std::optional<ReadAsked> pendingRead_;
};

}  // namespace korvalen
