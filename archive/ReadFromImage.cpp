/*
 * Builds the archive's form of a read by joining the image header's who, where and when with the
 * decoded records.
 */
#include "archive/ReadFromImage.h"

namespace korvalen {

namespace {

// The header's local time keeps the reading machine's offset; the UTC one stands in for it.
QDateTime headerTime(const QString& local, const QString& utc) {
    // The result is an invalid date when neither text parses.
    const QDateTime when = QDateTime::fromString(local, Qt::ISODateWithMs);
    return when.isValid() ? when : QDateTime::fromString(utc, Qt::ISODateWithMs);
}

}  // namespace

ReadToStore readToStore(const FiscalMemoryImage& image, const QByteArray& imageBytes,
                        const FiscalMemoryRecords& records) {
    const ImageHeader& header = image.header;
    ReadToStore read;
    read.model = header.printerType;
    // The serial decoded from the records wins; the header's is used only when that one is empty.
    read.serialNumber =
        records.printer.serialNumber.isEmpty() ? header.serialNumber : records.printer.serialNumber;
    read.started = headerTime(header.startLocal, header.startUtc);
    read.ended = headerTime(header.endLocal, header.endUtc);
    read.port = header.port;
    read.programVersion = header.programVersion;
    read.lastZ = records.printer.lastZ;
    // The file's bytes are kept as given, not rebuilt from the parsed image, because the image
    // hash is checked over exactly these bytes.
    read.image = imageBytes;
    read.buildsOnSha256 = header.buildsOnSha256;
    read.zRecords = records.zRecords;
    read.headerChanges = records.headerChanges;
    read.faultRecords = records.faultRecords;
    return read;
}

}  // namespace korvalen
