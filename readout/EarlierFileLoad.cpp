/*
 * Loads the file a comparison starts from and brings whatever format it has to one shape, rows
 * plus facts about the file. `loadEarlierFile` reads the bytes once, through the checks of
 * `readSmallFile`, and then tries the formats in a fixed order: JSON export, image, and last the
 * text exports of `parseExportFile`. Rows from JSON and from images both go through
 * `earlierRowsOf` as `ExportFileKind::Image`, so they are compared as values and not as export
 * text.
 */
#include "readout/EarlierFileLoad.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include "image/FiscalMemoryImage.h"
#include "readout/ImageReplay.h"
#include "readout/ReadJson.h"

namespace korvalen {

namespace {

// An earlier file is an export or an image: both far smaller than this.
constexpr qint64 MaxEarlierFileSize = FiscalMemoryImage::MaxFileSize;

Expected<QByteArray> readSmallFile(const QString& fileName) {
    const QFileInfo info(fileName);
    const auto fail = [](const QString& text) { return unexpected(text); };
    if (!info.exists()) return fail(QStringLiteral("%1 does not exist").arg(fileName));
    // A directory passes `exists()`, so it is turned away here.
    if (!info.isFile()) return fail(QStringLiteral("%1 is not a regular file").arg(fileName));
    if (info.size() > MaxEarlierFileSize)
        return fail(
            QStringLiteral("%1 is larger than %2 bytes").arg(fileName).arg(MaxEarlierFileSize));
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read %1: %2").arg(fileName, file.errorString()));
    // The limit holds for the read itself too, so a file that grows after the size check cannot
    // fill the memory.
    return file.read(MaxEarlierFileSize + 1);
}

// The rows of an image, as its replayed read gives them.
Expected<std::vector<ZRow>> imageRows(const FiscalMemoryImage& image) {
    ReplayReport replay = replayImageRead(image, nullptr);
    // Rows of a replay that did not finish are not used, since a comparison would show the absent
    // ones as differences.
    if (replay.result != ReadResult::Done) return unexpected(replay.failure);
    // A member of a local is not moved by itself on return; without `std::move` all rows would be
    // copied.
    return std::move(replay.rows);
}

}  // namespace

Expected<EarlierFile> loadEarlierFile(const QString& fileName) {
    const auto bytes = readSmallFile(fileName);
    const auto fail = [](const QString& text) { return unexpected(text); };
    if (!bytes) return fail(bytes.error());
    EarlierFile earlier;
    const QFileInfo info(fileName);
    earlier.fileName = info.fileName();
    // Size and hash both come from the bytes that are parsed below, so they describe exactly the
    // content compared.
    earlier.size = bytes->size();
    earlier.modified = info.lastModified();
    earlier.sha256 =
        QString::fromLatin1(QCryptographicHash::hash(*bytes, QCryptographicHash::Sha256).toHex());
    // The JSON export names its printer as an image does; its rows are values, as an image's.
    if (isReadJson(*bytes)) {
        // This branch has to stay ahead of the test for '{', which would send a JSON object to
        // `parseImage`.
        const auto read = parseReadJson(*bytes);
        if (!read) return fail(QStringLiteral("%1: %2").arg(fileName, read.error()));
        earlier.contents = {ExportFileKind::Image,
                            earlierRowsOf(read->rows, ExportFileKind::Image)};
        earlier.printer = EarlierPrinter{read->printerModel, read->serialNumber};
        return earlier;
    }
    // An image is a JSON object; an export never starts with '{'.
    if (bytes->trimmed().startsWith('{')) {
        const auto image = parseImage(*bytes);
        if (!image) return fail(QStringLiteral("%1: %2").arg(fileName, image.error()));
        const auto rows = imageRows(*image);
        if (!rows) return fail(QStringLiteral("%1: %2").arg(fileName, rows.error()));
        earlier.contents = {ExportFileKind::Image, earlierRowsOf(*rows, ExportFileKind::Image)};
        earlier.printer = EarlierPrinter{image->header.printerType, image->header.serialNumber};
        return earlier;
    }
    auto file = parseExportFile(*bytes);
    if (!file) return fail(QStringLiteral("%1: %2").arg(fileName, file.error()));
    // The text exports give only a kind and rows, so `printer` is left unset here.
    earlier.contents = std::move(*file);
    return earlier;
}

}  // namespace korvalen
