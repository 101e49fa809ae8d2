#include "casio/CasioReader.h"

#include "casio/CasioDriver.h"
#include "serial/SerialPort.h"

namespace korvalen {

CasioReader::CasioReader(PrinterType type, const LineChoice& line, DeviceMessages* messages,
                         SerialPort* port)
    : driver_(createDriver(type, nullptr, messages, port ? port : makeChosenPort(line))) {
    driver_->setComNumber(comNumberOf(line));
    driver_->setBaud(line.baud);
    QObject::connect(driver_.get(), &SignatureDevice::readProgress, driver_.get(),
                     [this](qint64 received, qint64 expected) {
                         if (progress_) progress_(received, expected);
                     });
    QObject::connect(driver_->port(), &SerialPort::lineLost, driver_.get(),
                     [this](const QString& reason) {
                         lost_ = true;
                         lostReason_ = reason;
                         if (lineLossWatch_) lineLossWatch_(reason);
                     });
}

CasioReader::~CasioReader() = default;

Connection CasioReader::connect() {
    lost_ = false;
    lostReason_.clear();
    Connection connection;
    connection.lineOpen = driver_->openPort() && driver_->initializeDevice();
    if (!connection.lineOpen) {
        connection.lineError = driver_->lineError();
        return connection;
    }
    const DeviceState& state = driver_->state();
    connection.answered =
        state.connectionState == ConnectionState::Ready && !state.serialNumber.isEmpty();
    connection.printer = {state.serialNumber, state.lastZ};
    connection.answeredModel = driver_->answeredModel();
    connection.printerError = state.lastError;
    connection.printerErrorText = state.lastErrorText;
    return connection;
}

bool CasioReader::lineOpen() const {
    return driver_->lineOpen();
}

QString CasioReader::lineError() const {
    return lost_ ? lostReason_ : driver_->lineError();
}

DeviceFailure CasioReader::failure() const {
    DeviceFailure failure = driver_->lastFailure();
    if (failure.kind == DeviceFailure::Kind::NoAnswer && lost_) {
        failure.kind = DeviceFailure::Kind::LineLost;
        failure.reason = lostReason_;
    }
    return failure;
}

template <class T>
DeviceResult<T> CasioReader::withLine(DeviceResult<T> result) const {
    if (result.ok() || result.failure().kind != DeviceFailure::Kind::NoAnswer || !lost_)
        return result;
    return failure();
}

DeviceResult<Done> CasioReader::checkPort() {
    // The fiscal-memory function is taken only on the fiscal-memory port; anything else there,
    // an error included, is a wrong wiring.
    if (driver_->selectFunction(1) && driver_->lastError() == 0) return Done{};
    if (driver_->stopRequested()) return failure();
    DeviceFailure wrongPort;
    wrongPort.kind = DeviceFailure::Kind::WrongPort;
    return wrongPort;
}

DeviceResult<PrinterStatus> CasioReader::refreshStatus() {
    // A printer that did not tell its serial number at the connection is asked again: a read,
    // and the image kept of it, never stand without it. Its error answer ends the read.
    if (driver_->serialNumber().isEmpty() && !driver_->readSerialNumber())
        return withLine(DeviceResult<PrinterStatus>(failure()));
    if (!driver_->refreshStatus()) return failure();
    return PrinterStatus{driver_->serialNumber(), driver_->lastZ()};
}

DeviceResult<std::vector<ZRecord>> CasioReader::readZRecords(std::int32_t fromZ,
                                                             std::int32_t toZ) {
    return withLine(driver_->readZRange(fromZ, toZ));
}

DeviceResult<std::vector<HeaderChangeRecord>> CasioReader::readHeaderChanges() {
    return withLine(driver_->readHeaderChangeList());
}

DeviceResult<std::vector<FaultRecord>> CasioReader::readFaultRecords() {
    return withLine(driver_->readFaultList());
}

void CasioReader::setProgress(ReadProgress progress) {
    progress_ = std::move(progress);
}

void CasioReader::setLineLossWatch(LineLossWatch watch) {
    lineLossWatch_ = std::move(watch);
}

void CasioReader::setRecorder(ExchangeRecorder* recorder) {
    driver_->setRecorder(recorder);
}

void CasioReader::setStopRequest(const StopRequest* stop) {
    driver_->setStopRequest(stop);
}

void CasioReader::setClock(TickSource& clock) {
    driver_->setClock(clock);
}

}  // namespace korvalen
