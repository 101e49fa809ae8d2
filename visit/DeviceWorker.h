#pragma once

#include <QObject>
#include <memory>
#include <vector>

#include "image/FiscalMemoryImage.h"
#include "visit/ArchiveHandle.h"
#include "visit/DeviceSession.h"

namespace korvalen {

class ImageRecorder;

// The side of a DeviceSession that lives on the device's thread: it owns the device (and the
// archive's connection of that thread) and runs one request at a time, a whole visit each, then
// tells the session on the session's thread.
class DeviceWorker : public QObject {
    Q_OBJECT

  public:
    DeviceWorker(DeviceSession& session, const StopRequest& stop);
    ~DeviceWorker() override;

    void choose(const DeviceChoice& choice, const DeviceSession::DeviceMaker& maker);
    void read(const ReadAsked& asked, const QString& archiveLocation);
    void openImage(const QString& fileName, const DeviceSession::ImageReplayer& replayer,
                   const QString& archiveLocation);
    void loadEarlier(const QString& fileName, const DeviceSession::EarlierFileLoader& loader);
    // Frees the device on its own thread; the thread is about to end.
    void release();

  private:
    class PostedMessages;

    // Runs `report` on the session's thread.
    void tell(std::function<void(DeviceSession&)> report);
    // Makes the device of `choice`, keeps it and connects it.
    Connection connectDevice(const DeviceChoice& choice, const DeviceSession::DeviceMaker& maker);
    VisitReport runRead(const ReadAsked& asked);
    ImageOpenReport openedImage(const QString& fileName,
                                const DeviceSession::ImageReplayer& replayer);
    // A good read kept in the archive, when there is one.
    std::optional<ArchiveResult<KeptRead>> keep(const ShownRead& shown);

    DeviceSession& session_;
    const StopRequest& stop_;
    std::unique_ptr<PostedMessages> messages_;
    std::unique_ptr<FiscalMemoryDevice> device_;
    std::unique_ptr<ImageRecorder> recorder_;
    std::vector<ImageTransaction> connectionTransactions_;
    DeviceChoice choice_;
    Connection connection_;  // the last connection's
    ArchiveHandle archive_;
};

}  // namespace korvalen
