/*
 * Puts a fiscal memory interface over one driver, which does the talking to the printer. Reads go
 * to the driver, and their results come back through withLine(), which uses the loss noted by the
 * port's lineLost signal to tell a lost line from a silent printer. connect() clears that note, so
 * a loss counts until the next connect.
 */
#include "casio/CasioReader.h"

#include "casio/CasioDriver.h"
#include "serial/SerialPort.h"

namespace korvalen {

std::unique_ptr<CasioDriver> createDriver(PrinterType type, const LineChoice& line,
                                          DeviceMessages* messages, SerialPort* port) {
    auto driver =
        std::make_unique<CasioDriver>(nullptr, messages, port ? port : makeChosenPort(line), type);
    driver->setComNumber(comNumberOf(line));
    driver->setBaud(line.baud);
    return driver;
}

CasioReader::CasioReader(PrinterType type, const LineChoice& line, DeviceMessages* messages,
                         SerialPort* port)
    : driver_(createDriver(type, line, messages, port)) {
    // The driver is the context object, so both connections end with it; the lambdas hold `this`,
    // which ties them to this one reader.
    QObject::connect(driver_.get(), &CasioDriver::readProgress, driver_.get(),
                     [this](qint64 received, qint64 expected) {
                         if (progress_) progress_(received, expected);
                     });
    QObject::connect(driver_->port(), &SerialPort::lineLost, driver_.get(),
                     [this](const QString& reason) {
                         // Noted before the watch runs, so a watch that asks lineError() already
                         // gets this reason.
                         lost_ = true;
                         lostReason_ = reason;
                         if (lineLossWatch_) lineLossWatch_(reason);
                     });
}

CasioReader::~CasioReader() = default;

Connection CasioReader::connect() {
    // Cleared before the driver connects: a loss during the attempt is kept, while an old one
    // cannot rename a later failure.
    lost_ = false;
    lostReason_.clear();
    return driver_->connect();
}

bool CasioReader::lineOpen() const {
    return driver_->lineOpen();
}

QString CasioReader::lineError() const {
    return lost_ ? lostReason_ : driver_->lineError();
}

template <class T>
DeviceResult<T> CasioReader::withLine(DeviceResult<T> result) const {
    // Only NoAnswer is renamed; a refusal such as OtherModel stays as it is even after a loss.
    if (result.hasValue() || result.error().kind != DeviceFailure::Kind::NoAnswer || !lost_)
        return result;
    DeviceFailure lineLost = result.error();
    lineLost.kind = DeviceFailure::Kind::LineLost;
    lineLost.reason = lostReason_;
    return lineLost;
}

DeviceResult<Done> CasioReader::checkPort() {
    return withLine(driver_->checkPort());
}

DeviceResult<PrinterStatus> CasioReader::refreshStatus() {
    return withLine(driver_->refreshStatus());
}

// A backward range, such as 12 to 10, still sends the command and, once answered, gives an empty
// list.
DeviceResult<std::vector<ZRecord>> CasioReader::readZReports(std::int32_t fromZ, std::int32_t toZ) {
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
