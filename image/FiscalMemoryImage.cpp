#include "image/FiscalMemoryImage.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <utility>

#include "common/LinkFrame.h"

namespace korvalen {

namespace {

// JSON numbers are doubles: integers beyond 2^53 would not come back exact.
constexpr qint64 MaxJsonInteger = qint64(1) << 53;

// A link frame (common/LinkFrame.h) whose length counts exactly the bytes after it and whose
// checksum holds; its two header bytes after AA are taken as recorded.
bool isWholeFrame(const QByteArray& frame) {
    if (frame.size() < ShortestFrame || frame[0] != char(0xAA)) return false;
    return frameCountedBytes(frame) == frame.size() - FrameOverhead && checkFrameChecksum(frame);
}

QString hex(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toHex());
}

QJsonObject headerObject(const ImageHeader& header) {
    return {
        {"programVersion", header.programVersion},
        {"printerType", QString::fromLatin1(header.printerType)},
        {"serialNumber", QString::fromLatin1(header.serialNumber)},
        {"lastZ", header.lastZ},
        {"port", header.port},
        {"startLocal", header.startLocal},
        {"startUtc", header.startUtc},
        {"endLocal", header.endLocal},
        {"endUtc", header.endUtc},
        {"retransmissions", header.retransmissions},
    };
}

QJsonArray transactionsArray(const std::vector<ImageTransaction>& transactions) {
    QJsonArray array;
    for (const ImageTransaction& transaction : transactions) {
        QJsonArray exchanges;
        for (const ImageExchange& exchange : transaction.exchanges)
            exchanges.append(QJsonObject{{"sent", hex(exchange.sent)},
                                         {"answer", hex(exchange.answer)},
                                         {"atMs", exchange.atMs}});
        array.append(QJsonObject{{"command", hex(transaction.command)},
                                 {"data", hex(transaction.data)},
                                 {"exchanges", exchanges}});
    }
    return array;
}

// Everything the hash covers: the file without its "sha256" member.
QJsonObject contentObject(const FiscalMemoryImage& image) {
    return {
        {"format", QString::fromLatin1(FiscalMemoryImage::FormatName)},
        {"version", FiscalMemoryImage::FormatVersion},
        {"header", headerObject(image.header)},
        {"transactions", transactionsArray(image.transactions)},
    };
}

// QJsonObject keeps its members sorted by name, so the compact form is canonical.
QString hashOf(const QJsonObject& content) {
    const QByteArray canonical = QJsonDocument(content).toJson(QJsonDocument::Compact);
    return QString::fromLatin1(
        QCryptographicHash::hash(canonical, QCryptographicHash::Sha256).toHex());
}

// Field readers: each sets `error` to a sentence naming the field and returns false.
class Reader {
  public:
    explicit Reader(QString* error) : error_(error) {}

    bool fail(const QString& text) {
        if (error_) *error_ = text;
        return false;
    }
    bool string(const QJsonObject& object, const char* name, const QString& where, QString& out) {
        const QJsonValue value = object.value(QLatin1String(name));
        if (!value.isString())
            return fail(QStringLiteral("%1 \"%2\" is missing or not a string")
                            .arg(where, QLatin1String(name)));
        out = value.toString();
        return true;
    }
    bool latin1(const QJsonObject& object, const char* name, const QString& where,
                QByteArray& out) {
        QString text;
        if (!string(object, name, where, text)) return false;
        for (QChar c : text)
            if (c.unicode() < 0x20 || c.unicode() > 0x7E)
                return fail(QStringLiteral("%1 \"%2\" holds a character that is not printable "
                                           "ASCII")
                                .arg(where, QLatin1String(name)));
        out = text.toLatin1();
        return true;
    }
    bool integer(const QJsonObject& object, const char* name, const QString& where, qint64 low,
                 qint64 high, qint64& out) {
        const QJsonValue value = object.value(QLatin1String(name));
        const double number = value.toDouble();
        if (!value.isDouble() || number != double(qint64(number)) || number < double(low) ||
            number > double(high))
            return fail(QStringLiteral("%1 \"%2\" is missing or not a whole number from %3 to %4")
                            .arg(where, QLatin1String(name))
                            .arg(low)
                            .arg(high));
        out = qint64(number);
        return true;
    }
    bool bytes(const QJsonObject& object, const char* name, const QString& where, QByteArray& out) {
        QString text;
        if (!string(object, name, where, text)) return false;
        if (text.size() % 2 != 0)
            return fail(QStringLiteral("%1 \"%2\" has an odd number of hex digits")
                            .arg(where, QLatin1String(name)));
        for (QChar c : text)
            if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))
                return fail(QStringLiteral("%1 \"%2\" holds a character that is not a hex digit")
                                .arg(where, QLatin1String(name)));
        out = QByteArray::fromHex(text.toLatin1());
        return true;
    }

  private:
    QString* error_;
};

}  // namespace

QByteArray FiscalMemoryImage::toJson() const {
    QJsonObject file = contentObject(*this);
    file.insert(QStringLiteral("sha256"), sha256());
    return QJsonDocument(file).toJson(QJsonDocument::Indented);
}

QString FiscalMemoryImage::sha256() const {
    return hashOf(contentObject(*this));
}

std::optional<FiscalMemoryImage> parseImage(const QByteArray& bytes, QString* error) {
    Reader read(error);
    if (bytes.size() > FiscalMemoryImage::MaxFileSize) {
        read.fail(QStringLiteral("the image is larger than %1 bytes")
                      .arg(FiscalMemoryImage::MaxFileSize));
        return std::nullopt;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        read.fail(QStringLiteral("the image is not JSON: %1 at byte %2")
                      .arg(parseError.errorString())
                      .arg(parseError.offset));
        return std::nullopt;
    }
    if (!document.isObject()) {
        read.fail(QStringLiteral("the image is not a JSON object"));
        return std::nullopt;
    }
    QJsonObject file = document.object();
    if (file.value(QStringLiteral("format")).toString() !=
        QLatin1String(FiscalMemoryImage::FormatName)) {
        read.fail(QStringLiteral("the file is not a fiscal memory image (\"format\" is not \"%1\")")
                      .arg(QLatin1String(FiscalMemoryImage::FormatName)));
        return std::nullopt;
    }
    const QJsonValue version = file.value(QStringLiteral("version"));
    if (!version.isDouble() || version.toDouble() != FiscalMemoryImage::FormatVersion) {
        read.fail(QStringLiteral("the image's version %1 is unknown: this program reads version %2")
                      .arg(version.isDouble() ? QString::number(version.toDouble())
                                              : QStringLiteral("(none)"))
                      .arg(FiscalMemoryImage::FormatVersion));
        return std::nullopt;
    }
    QString storedHash;
    if (!read.string(file, "sha256", QStringLiteral("the image's"), storedHash))
        return std::nullopt;
    file.remove(QStringLiteral("sha256"));
    for (const QString& key : file.keys())
        if (key != QLatin1String("format") && key != QLatin1String("version") &&
            key != QLatin1String("header") && key != QLatin1String("transactions")) {
            read.fail(QStringLiteral("the image has an unknown member \"%1\"").arg(key));
            return std::nullopt;
        }
    if (hashOf(file) != storedHash.toLower()) {
        read.fail(
            QStringLiteral("the image's SHA-256 does not match its content: it was changed "
                           "or damaged"));
        return std::nullopt;
    }

    FiscalMemoryImage image;
    if (!file.value(QStringLiteral("header")).isObject()) {
        read.fail(QStringLiteral("the image's \"header\" is missing or not an object"));
        return std::nullopt;
    }
    const QJsonObject header = file.value(QStringLiteral("header")).toObject();
    const QString where = QStringLiteral("the header's");
    ImageHeader& h = image.header;
    qint64 lastZ = 0;
    if (!read.string(header, "programVersion", where, h.programVersion) ||
        !read.latin1(header, "printerType", where, h.printerType) ||
        !read.latin1(header, "serialNumber", where, h.serialNumber) ||
        !read.integer(header, "lastZ", where, 0, 99999, lastZ) ||
        !read.string(header, "port", where, h.port) ||
        !read.string(header, "startLocal", where, h.startLocal) ||
        !read.string(header, "startUtc", where, h.startUtc) ||
        !read.string(header, "endLocal", where, h.endLocal) ||
        !read.string(header, "endUtc", where, h.endUtc) ||
        !read.integer(header, "retransmissions", where, 0, MaxJsonInteger, h.retransmissions))
        return std::nullopt;
    h.lastZ = std::int32_t(lastZ);
    if (h.printerType != "fp500" && h.printerType != "fp700") {
        read.fail(QStringLiteral("the header's printer type \"%1\" is unknown")
                      .arg(QString::fromLatin1(h.printerType)));
        return std::nullopt;
    }

    const QJsonValue transactions = file.value(QStringLiteral("transactions"));
    if (!transactions.isArray()) {
        read.fail(QStringLiteral("the image's \"transactions\" is missing or not an array"));
        return std::nullopt;
    }
    int number = 0;
    for (const QJsonValue& value : transactions.toArray()) {
        ++number;
        const QString at = QStringLiteral("transaction %1's").arg(number);
        if (!value.isObject()) {
            read.fail(QStringLiteral("transaction %1 is not an object").arg(number));
            return std::nullopt;
        }
        const QJsonObject object = value.toObject();
        ImageTransaction transaction;
        if (!read.bytes(object, "command", at, transaction.command) ||
            !read.bytes(object, "data", at, transaction.data))
            return std::nullopt;
        if (!object.value(QStringLiteral("exchanges")).isArray()) {
            read.fail(QStringLiteral("%1 \"exchanges\" is missing or not an array").arg(at));
            return std::nullopt;
        }
        int frame = 0;
        for (const QJsonValue& exchangeValue :
             object.value(QStringLiteral("exchanges")).toArray()) {
            ++frame;
            const QString exchangeAt =
                QStringLiteral("transaction %1's frame %2's").arg(number).arg(frame);
            if (!exchangeValue.isObject()) {
                read.fail(QStringLiteral("transaction %1's frame %2 is not an object")
                              .arg(number)
                              .arg(frame));
                return std::nullopt;
            }
            const QJsonObject exchangeObject = exchangeValue.toObject();
            ImageExchange exchange;
            if (!read.bytes(exchangeObject, "sent", exchangeAt, exchange.sent) ||
                !read.bytes(exchangeObject, "answer", exchangeAt, exchange.answer) ||
                !read.integer(exchangeObject, "atMs", exchangeAt, 0, MaxJsonInteger, exchange.atMs))
                return std::nullopt;
            for (const auto& [name, bytes] :
                 {std::pair{"sent", &exchange.sent}, std::pair{"answer", &exchange.answer}})
                if (!isWholeFrame(*bytes)) {
                    read.fail(QStringLiteral("%1 \"%2\" is not a whole frame with a right "
                                             "length and checksum")
                                  .arg(exchangeAt, QLatin1String(name)));
                    return std::nullopt;
                }
            transaction.exchanges.push_back(std::move(exchange));
        }
        image.transactions.push_back(std::move(transaction));
    }
    return image;
}

std::optional<FiscalMemoryImage> loadImage(const QString& fileName, QString* error) {
    const QFileInfo info(fileName);
    const auto fail = [&](const QString& text) {
        if (error) *error = text;
        return std::nullopt;
    };
    if (!info.exists()) return fail(QStringLiteral("%1 does not exist").arg(fileName));
    if (!info.isFile()) return fail(QStringLiteral("%1 is not a regular file").arg(fileName));
    if (info.size() > FiscalMemoryImage::MaxFileSize)
        return fail(QStringLiteral("%1 is larger than %2 bytes: not an image")
                        .arg(fileName)
                        .arg(FiscalMemoryImage::MaxFileSize));
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read %1: %2").arg(fileName, file.errorString()));
    // Read one byte past the limit: a file that grew since it was looked at is still refused.
    const QByteArray bytes = file.read(FiscalMemoryImage::MaxFileSize + 1);
    QString reason;
    auto image = parseImage(bytes, &reason);
    if (!image) return fail(QStringLiteral("%1: %2").arg(fileName, reason));
    return image;
}

}  // namespace korvalen
