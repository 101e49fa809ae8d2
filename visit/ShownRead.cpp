/*
 * Brings a live read, an image's replay and an archived read into one ShownRead. The replay and
 * the archived read share shownOfImage, which takes the head from the image's own header. A live
 * read fills its head from the report and the caller's port and times, since it may have no image.
 * toStore then turns the result into what the archive takes.
 */
#include "visit/ShownRead.h"

#include "archive/ArchiveComparison.h"
#include "archive/ReadFromImage.h"

namespace korvalen {

namespace {

// The head's lines that come from the image: its hash and who signed it.
void vouchedBy(ShownRead& shown, const FiscalMemoryImage& image) {
    shown.head.imageSha256 = image.sha256();
    shown.head.imageSigner = image.signerFingerprint();
}

ShownRead shownOfImage(const FiscalMemoryImage& image, std::vector<ZRow> rows,
                       FiscalMemoryRecords records) {
    ShownRead shown;
    shown.type = imagePrinterType(image);
    shown.rows = std::move(rows);
    shown.head = makeAuditReport(shown.type, image.header.serialNumber, image.header.port,
                                 imageReadEnd(image), {});
    shown.head.readUtcOffset = imageReadUtcOffset(image);
    // Must come before `records` is moved from below, or the header lines would be read from an
    // emptied value.
    setAuditHeaders(shown.head, records.headerChanges);
    vouchedBy(shown, image);
    shown.records = std::move(records);
    shown.image = image;
    return shown;
}

}  // namespace

std::optional<ReadToStore> ShownRead::toStore() const {
    if (!image) return std::nullopt;
    return readToStore(*image, image->toJson(), records);
}

ShownRead shownOfRead(const ReadReport& report, PrinterType type, const QString& port, DateTime end,
                      int utcOffset) {
    ShownRead shown;
    shown.type = type;
    shown.rows = report.rows;
    shown.records = report.outcome.records;
    // The serial number is read from `shown.records`, so the records are copied in first.
    shown.head = makeAuditReport(type, shown.records.printer.serialNumber, port, end, {});
    shown.head.readUtcOffset = utcOffset;
    setAuditHeaders(shown.head, shown.records.headerChanges);
    // With 41 here, sourceOf(40) gives ArchivedRead and sourceOf(41) gives ThisRead.
    shown.firstZFromPrinter = report.firstZFromPrinter;
    shown.buildsOnSha256 = report.buildsOnSha256;
    // Rows refused on the way: no image or report vouches for those made up to the refusal.
    if (report.image && !report.rowsRefused) {
        // Without this the head gets no hash or signer from an image, and toStore returns nothing.
        shown.image = report.image;
        vouchedBy(shown, *report.image);
    }
    return shown;
}

ShownRead shownOfReplay(const FiscalMemoryImage& image, const ReplayReport& replay) {
    return shownOfImage(image, replay.rows, replay.records);
}

Expected<ShownRead> shownOfArchived(const ArchivedRead& read) {
    auto image = parseImage(read.content.image);
    // An image that does not parse ends it here with the parser's error, before any rows are made.
    if (!image) return unexpected(image.error());
    FiscalMemoryRecords records;
    // The records are rebuilt from the stored content, not decoded again from the image.
    records.printer.serialNumber = read.content.serialNumber;
    records.printer.lastZ = read.content.lastZ;
    records.zRecords = read.content.zRecords;
    records.headerChanges = read.content.headerChanges;
    records.faultRecords = read.content.faultRecords;
    ShownRead shown = shownOfImage(*image, rowsOfRead(read.content), std::move(records));
    shown.buildsOnSha256 = read.content.buildsOnSha256;
    return shown;
}

}  // namespace korvalen
