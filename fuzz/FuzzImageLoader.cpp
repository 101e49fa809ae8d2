// An untrusted file through the loaders of the fiscal memory image and of an earlier export:
// whatever the bytes, a sentence or a value, never a crash. An image that loads must save and
// load again to the same image with the same hash, and its printer must answer every frame, a
// frame it holds no answer for with a whole error frame.
#include <cstdint>

#include "casio/CasioFrames.h"
#include "fuzz/FuzzFrames.h"
#include "image/FiscalMemoryImage.h"
#include "image/ImagePrinter.h"
#include "readout/ExportFile.h"

using namespace korvalen;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    if (const auto file = parseExportFile(bytes); !file && file.error().isEmpty())
        fuzz::fail("an export refused without a sentence");

    const auto image = parseImage(bytes);
    if (!image) {
        if (image.error().isEmpty()) fuzz::fail("an image refused without a sentence");
        return 0;
    }
    const auto again = parseImage(image->toJson());
    if (!again || !(*again == *image)) fuzz::fail("a loaded image does not load again the same");
    if (again && again->sha256() != image->sha256()) fuzz::fail("the hash changed on saving");

    ImagePrinter printer(*image);
    for (const ImageTransaction& transaction : image->transactions)
        for (const ImageExchange& exchange : transaction.exchanges) {
            bool known = false;
            const QByteArray answer = printer.answerOrError(exchange.sent, &known);
            if (answer.isEmpty()) fuzz::fail("an empty answer");
            if (!known && !checkFrameChecksum(answer))
                fuzz::fail("an error answer with a wrong checksum");
        }
    const QByteArray stranger = printer.errorAnswer(bytes.left(64), ImagePrinter::UnknownFrameCode);
    if (!checkFrameChecksum(stranger)) fuzz::fail("an error answer with a wrong checksum");
    return 0;
}
