/*
 * Writes a recorded read of the fiscal memory as JSON and reads such JSON back, refusing content
 * that it would not write the same way. Both directions rest on one canonical form, the compact
 * JSON of the content without hash and signature: saving hashes it, signing signs it, and loading
 * checks both against it. Loading goes from size through JSON, version, hash and signature to the
 * fields, and stops at the first refusal. One Reader, passed along these steps, carries the
 * sentence that explains the refusal.
 */
#include "image/FiscalMemoryImage.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <utility>

#include "common/PrintableText.h"
#include "image/SigningKey.h"
#include "link/LinkFrame.h"

namespace korvalen {

namespace {

// JSON numbers are doubles: integers beyond 2^53 would not come back exact.
constexpr qint64 MaxJsonInteger = qint64(1) << 53;

// A link frame (link/LinkFrame.h) whose length counts exactly the bytes after it and whose
// checksum holds; its two header bytes after AA are taken as recorded.
bool isWholeFrame(const QByteArray& frame) {
    // The size is tested first, so that the start and length bytes exist. The cast matters where
    // char is signed: there the byte AA is -86 and would never equal the int 170.
    if (frame.size() < ShortestFrame || frame[0] != char(0xAA)) return false;
    return frameCountedBytes(frame) == frame.size() - FrameOverhead && checkFrameChecksum(frame);
}

QString hex(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toHex());
}

// Version 1 kept the serial number as printable ASCII and could keep nothing else; version 2
// escapes what is not printable.
QString serialNumberText(const QByteArray& serialNumber, int version) {
    // readSerialNumber in readHeader makes the same choice by version. If the two differ,
    // parseImage can find other canonical bytes and refuse the file.
    return version == 1 ? QString::fromLatin1(serialNumber) : escapedBytes(serialNumber);
}

// The names here and the list in readHeader must stay the same: a member added only here makes
// saved images refused as holding an unknown member. Changing what an existing version writes
// makes its older files fail the canonical comparison in parseImage.
QJsonObject headerObject(const ImageHeader& header, int version) {
    QJsonObject object{
        {"programVersion", header.programVersion},
        {"printerType", QString::fromLatin1(header.printerType)},
        {"serialNumber", serialNumberText(header.serialNumber, version)},
        {"lastZ", header.lastZ},
        {"port", header.port},
        {"startLocal", header.startLocal},
        {"startUtc", header.startUtc},
        {"endLocal", header.endLocal},
        {"endUtc", header.endUtc},
        {"retransmissions", header.retransmissions},
    };
    // Only when set: the image of a full read keeps the bytes, and so the hash, it always had.
    if (!header.buildsOnSha256.isEmpty())
        object.insert(QStringLiteral("buildsOn"), header.buildsOnSha256);
    return object;
}

// 64 digits are the 32 bytes of a SHA-256. An empty text is refused.
bool isSha256Hex(const QString& text) {
    if (text.size() != 64) return false;
    for (QChar c : text)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'))) return false;
    return true;
}

// The arrays keep the order of the vectors, and that order is part of what is hashed: the same
// exchanges in another order make another image.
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

// Everything the hash and the signature cover: the file without its "sha256" and "signature"
// members.
QJsonObject contentObject(const FiscalMemoryImage& image) {
    // The image's own version is written, not the newest: an image loaded as version 1 is saved as
    // version 1 and keeps its hash.
    return {
        {"format", QString::fromLatin1(FiscalMemoryImage::FormatName)},
        {"version", image.version},
        {"header", headerObject(image.header, image.version)},
        {"transactions", transactionsArray(image.transactions)},
    };
}

constexpr char SignatureAlgorithm[] = "ed25519";

QJsonObject signatureObject(const ImageSignature& signature) {
    return {
        {"algorithm", QLatin1String(SignatureAlgorithm)},
        {"publicKey", hex(signature.publicKey)},
        {"value", hex(signature.value)},
    };
}

// QJsonObject keeps its members sorted by name, so the compact form is canonical.
QByteArray canonicalBytes(const QJsonObject& content) {
    // Compact has no spaces or line breaks, so the hash does not depend on the indentation that
    // toJson gives the file.
    return QJsonDocument(content).toJson(QJsonDocument::Compact);
}

QString hashOf(const QByteArray& canonical) {
    return QString::fromLatin1(
        QCryptographicHash::hash(canonical, QCryptographicHash::Sha256).toHex());
}

// Field readers: each sets `error` to a sentence naming the field and returns false.
class Reader {
  public:
    explicit Reader(QString* error) : error_(error) {}

    // Returns false in every case, so that a check can report and end in one return. A later
    // failure would overwrite the sentence, which is why the callers stop at the first.
    bool fail(const QString& text) {
        if (error_) *error_ = text;
        return false;
    }
    // A missing member comes back undefined, so the one type test covers it too. On failure out is
    // left as it was. The text in where is a possessive that starts the message, as in: the
    // header's "port" is missing or not a string.
    bool string(const QJsonObject& object, const char* name, const QString& where, QString& out) {
        const QJsonValue value = object.value(QLatin1String(name));
        if (!value.isString())
            return fail(QStringLiteral("%1 \"%2\" is missing or not a string")
                            .arg(where, QLatin1String(name)));
        out = value.toString();
        return true;
    }
    // A header text: printed whole in messages and reports, so bounded.
    bool headerText(const QJsonObject& object, const char* name, const QString& where,
                    QString& out) {
        if (!string(object, name, where, out)) return false;
        if (out.size() > FiscalMemoryImage::MaxHeaderText)
            return fail(QStringLiteral("%1 \"%2\" is longer than %3 characters")
                            .arg(where, QLatin1String(name))
                            .arg(FiscalMemoryImage::MaxHeaderText));
        return true;
    }
    // Bytes kept as escapedBytes writes them (common/PrintableText.h).
    bool escaped(const QJsonObject& object, const char* name, const QString& where,
                 QByteArray& out) {
        QString text;
        if (!headerText(object, name, where, text)) return false;
        const auto bytes = unescapedBytes(text);
        if (!bytes)
            return fail(QStringLiteral("%1 \"%2\" is not printable ASCII with the other bytes "
                                       "escaped")
                            .arg(where, QLatin1String(name)));
        out = *bytes;
        return true;
    }
    // Refuses a member the format does not have: what is not read is not shown, and would make
    // the file hash differently from the image it loads into.
    bool onlyMembers(const QJsonObject& object, std::initializer_list<const char*> names,
                     const QString& where) {
        // Looks only for names too many; a missing one is left to the field readers. The name
        // comes from the file, so it is cut to 64 characters and made printable before it stands
        // in a message.
        for (const QString& key : object.keys()) {
            bool known = false;
            for (const char* name : names) known = known || key == QLatin1String(name);
            if (!known)
                return fail(QStringLiteral("%1 has an unknown member \"%2\"")
                                .arg(where, printableText(key.left(64))));
        }
        return true;
    }
    bool latin1(const QJsonObject& object, const char* name, const QString& where,
                QByteArray& out) {
        QString text;
        if (!headerText(object, name, where, text)) return false;
        // Tested before toLatin1, which would replace a character outside Latin-1 instead of
        // reporting it.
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
    // fromHex skips characters that are not hex digits, so a damaged text would turn into other
    // bytes without notice; both tests therefore come before it. "aa22" gives the bytes AA 22,
    // "aa2" and "AA22" are refused, and an empty text gives no bytes.
    bool bytes(const QJsonObject& object, const char* name, const QString& where, QByteArray& out) {
        QString text;
        if (!string(object, name, where, text)) return false;
        if (text.size() % 2 != 0)
            return fail(QStringLiteral("%1 \"%2\" has an odd number of hex digits")
                            .arg(where, QLatin1String(name)));
        for (QChar c : text)
            // Lower case only: the bytes are written so, and the hash is of the text.
            if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
                return fail(QStringLiteral("%1 \"%2\" holds a character that is not a hex digit "
                                           "(0-9, a-f)")
                                .arg(where, QLatin1String(name)));
        out = QByteArray::fromHex(text.toLatin1());
        return true;
    }

  private:
    QString* error_;
};

}  // namespace

// Hash and signature join the content only here, after it is built. The hash is worked out afresh
// from the fields, but the signature is the stored one: a field changed after signing gives a file
// that parseImage refuses.
QByteArray FiscalMemoryImage::toJson() const {
    QJsonObject file = contentObject(*this);
    file.insert(QStringLiteral("sha256"), sha256());
    if (signature) file.insert(QStringLiteral("signature"), signatureObject(*signature));
    return QJsonDocument(file).toJson(QJsonDocument::Indented);
}

QByteArray FiscalMemoryImage::canonicalContent() const {
    return canonicalBytes(contentObject(*this));
}

QString FiscalMemoryImage::sha256() const {
    return hashOf(canonicalContent());
}

bool FiscalMemoryImage::sign(const SigningKey& key) {
    // The version is part of the signed bytes, and version 1 has no place for a signature, so it
    // is raised before signing. On failure the old version comes back and an earlier signature
    // stays; otherwise the image could have another hash without being signed anew.
    const int previousVersion = version;
    version = FormatVersion;
    ImageSignature made{key.publicKey(), key.sign(canonicalContent())};
    if (made.publicKey.isEmpty() || made.value.isEmpty()) {
        version = previousVersion;
        return false;
    }
    signature = std::move(made);
    return true;
}

// Empty for an unsigned image. The signature is not checked here; parseImage does that on loading.
QString FiscalMemoryImage::signerFingerprint() const {
    return signature ? keyFingerprint(signature->publicKey) : QString();
}

namespace {

// Repeats the size test of loadImage, because parseImage can also be called with bytes that come
// from elsewhere, and puts it before the parser so that an oversized input costs no parse.
std::optional<QJsonObject> fileObject(const QByteArray& bytes, Reader& read) {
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
    return document.object();
}

std::optional<int> formatVersion(const QJsonObject& file, Reader& read) {
    if (file.value(QStringLiteral("format")).toString() !=
        QLatin1String(FiscalMemoryImage::FormatName)) {
        read.fail(QStringLiteral("the file is not a fiscal memory image (\"format\" is not \"%1\")")
                      .arg(QLatin1String(FiscalMemoryImage::FormatName)));
        return std::nullopt;
    }
    const QJsonValue version = file.value(QStringLiteral("version"));
    const double number = version.toDouble();
    // Both ends are allowed. A fraction is refused, as 1.5 becomes 1 and differs; a version that
    // is missing or not a number is reported as (none).
    if (!version.isDouble() || number != double(int(number)) ||
        number < FiscalMemoryImage::OldestFormatVersion ||
        number > FiscalMemoryImage::FormatVersion) {
        read.fail(QStringLiteral(
                      "the image's version %1 is unknown: this program reads versions %2 to %3")
                      .arg(version.isDouble() ? QString::number(number) : QStringLiteral("(none)"))
                      .arg(FiscalMemoryImage::OldestFormatVersion)
                      .arg(FiscalMemoryImage::FormatVersion));
        return std::nullopt;
    }
    return int(number);
}

// Reads in the order of the chain below and stops at the first failure, so the message names the
// first thing wrong. h may then be half filled; parseImage drops the whole image.
bool readHeader(const QJsonValue& value, int version, Reader& read, ImageHeader& h) {
    if (!value.isObject())
        return read.fail(QStringLiteral("the image's \"header\" is missing or not an object"));
    const QJsonObject header = value.toObject();
    const QString where = QStringLiteral("the header's");
    qint64 lastZ = 0;
    const auto readSerialNumber = [&] {
        return version == 1 ? read.latin1(header, "serialNumber", where, h.serialNumber)
                            : read.escaped(header, "serialNumber", where, h.serialNumber);
    };
    if (!read.onlyMembers(
            header,
            {"programVersion", "printerType", "serialNumber", "lastZ", "port", "startLocal",
             "startUtc", "endLocal", "endUtc", "retransmissions", "buildsOn"},
            QStringLiteral("the header")) ||
        !read.headerText(header, "programVersion", where, h.programVersion) ||
        !read.latin1(header, "printerType", where, h.printerType) || !readSerialNumber() ||
        !read.integer(header, "lastZ", where, 0, 99999, lastZ) ||
        !read.headerText(header, "port", where, h.port) ||
        !read.headerText(header, "startLocal", where, h.startLocal) ||
        !read.headerText(header, "startUtc", where, h.startUtc) ||
        !read.headerText(header, "endLocal", where, h.endLocal) ||
        !read.headerText(header, "endUtc", where, h.endUtc) ||
        !read.integer(header, "retransmissions", where, 0, MaxJsonInteger, h.retransmissions))
        return false;
    // The limit of 99999 in the chain above lets the value fit these 32 bits.
    h.lastZ = std::int32_t(lastZ);
    // Without the member the field stays empty, and headerObject then leaves it out again. An
    // empty string in the file is refused by the length test: it would load as not set and be
    // written back without the member.
    if (header.contains(QStringLiteral("buildsOn"))) {
        // Version 1 had no such member; a set one names a read by its SHA-256.
        if (version == 1)
            return read.fail(QStringLiteral("the header has an unknown member \"buildsOn\""));
        if (!read.string(header, "buildsOn", where, h.buildsOnSha256)) return false;
        if (!isSha256Hex(h.buildsOnSha256))
            return read.fail(
                QStringLiteral("the header's \"buildsOn\" is not a SHA-256 in 64 lower-case hex "
                               "digits"));
    }
    if (h.printerType != "fp500" && h.printerType != "fp700")
        return read.fail(QStringLiteral("the header's printer type \"%1\" is unknown")
                             .arg(QString::fromLatin1(h.printerType)));
    return true;
}

bool readExchange(const QJsonValue& value, const QString& at, const QString& where, Reader& read,
                  ImageExchange& exchange) {
    if (!value.isObject()) return read.fail(QStringLiteral("%1 is not an object").arg(at));
    const QJsonObject object = value.toObject();
    if (!read.onlyMembers(object, {"sent", "answer", "atMs"}, at) ||
        !read.bytes(object, "sent", where, exchange.sent) ||
        !read.bytes(object, "answer", where, exchange.answer) ||
        !read.integer(object, "atMs", where, 0, MaxJsonInteger, exchange.atMs))
        return false;
    // The hex was right; now the bytes must also be a frame. An empty answer fails here too, so a
    // loaded exchange has both its sides.
    for (const auto& [name, bytes] :
         {std::pair{"sent", &exchange.sent}, std::pair{"answer", &exchange.answer}})
        if (!isWholeFrame(*bytes))
            return read.fail(
                QStringLiteral("%1 \"%2\" is not a whole frame with a right length and checksum")
                    .arg(where, QLatin1String(name)));
    return true;
}

// Transactions and frames are counted from 1 for the messages. A transaction goes into the list
// only when complete, but after a failure those before it are still there, and parseImage drops
// them with the image.
bool readTransactions(const QJsonValue& value, Reader& read,
                      std::vector<ImageTransaction>& transactions) {
    if (!value.isArray())
        return read.fail(QStringLiteral("the image's \"transactions\" is missing or not an array"));
    int number = 0;
    for (const QJsonValue& transactionValue : value.toArray()) {
        ++number;
        const QString at = QStringLiteral("transaction %1").arg(number);
        const QString where = QStringLiteral("transaction %1's").arg(number);
        if (!transactionValue.isObject())
            return read.fail(QStringLiteral("%1 is not an object").arg(at));
        const QJsonObject object = transactionValue.toObject();
        ImageTransaction transaction;
        if (!read.onlyMembers(object, {"command", "data", "exchanges"}, at) ||
            !read.bytes(object, "command", where, transaction.command) ||
            !read.bytes(object, "data", where, transaction.data))
            return false;
        if (!object.value(QStringLiteral("exchanges")).isArray())
            return read.fail(
                QStringLiteral("%1 \"exchanges\" is missing or not an array").arg(where));
        int frame = 0;
        for (const QJsonValue& exchangeValue :
             object.value(QStringLiteral("exchanges")).toArray()) {
            ++frame;
            ImageExchange exchange;
            if (!readExchange(exchangeValue,
                              QStringLiteral("transaction %1's frame %2").arg(number).arg(frame),
                              QStringLiteral("transaction %1's frame %2's").arg(number).arg(frame),
                              read, exchange))
                return false;
            transaction.exchanges.push_back(std::move(exchange));
        }
        transactions.push_back(std::move(transaction));
    }
    return true;
}

// The signature, checked against the canonical bytes of the file as read.
bool readSignature(const QJsonValue& value, const QByteArray& canonical, Reader& read,
                   std::optional<ImageSignature>& signature) {
    if (!value.isObject())
        return read.fail(QStringLiteral("the image's \"signature\" is not an object"));
    const QJsonObject object = value.toObject();
    const QString where = QStringLiteral("the signature's");
    QString algorithm;
    ImageSignature made;
    if (!read.onlyMembers(object, {"algorithm", "publicKey", "value"},
                          QStringLiteral("the signature")) ||
        !read.string(object, "algorithm", where, algorithm))
        return false;
    // Settled before the key and value are read, since the lengths tested below hold for Ed25519:
    // 32 bytes of key and 64 of signature, which are 64 and 128 hex digits in the file.
    if (algorithm != QLatin1String(SignatureAlgorithm))
        return read.fail(
            QStringLiteral("the signature's algorithm \"%1\" is unknown: this "
                           "program knows \"%2\"")
                .arg(printableText(algorithm.left(64)), QLatin1String(SignatureAlgorithm)));
    if (!read.bytes(object, "publicKey", where, made.publicKey) ||
        !read.bytes(object, "value", where, made.value))
        return false;
    if (made.publicKey.size() != SigningKey::PublicKeySize ||
        made.value.size() != SigningKey::SignatureSize)
        return read.fail(
            QStringLiteral("the signature's key or value has the wrong length for "
                           "Ed25519"));
    // canonical is the content as it stood in the file, not what was loaded from it. The key is
    // from the same file, so this ties the content to that key; signerFingerprint tells which key
    // it is.
    if (!verifySignature(made.publicKey, canonical, made.value))
        return read.fail(
            QStringLiteral("the image's signature does not match its content: it "
                           "was changed after it was signed, or the signature was "
                           "made for another image"));
    signature = std::move(made);
    return true;
}

}  // namespace

Expected<FiscalMemoryImage> parseImage(const QByteArray& bytes) {
    QString error;
    Reader read(&error);
    // Captured by reference, as the sentence is written only later; a copy taken here would be
    // empty at each refusal.
    const auto refused = [&error] { return unexpected(error); };
    std::optional<QJsonObject> file = fileObject(bytes, read);
    if (!file) return refused();
    const std::optional<int> version = formatVersion(*file, read);
    if (!version) return refused();
    QString storedHash;
    if (!read.string(*file, "sha256", QStringLiteral("the image's"), storedHash)) return refused();
    // Taken out because the hash was made without it; left in, it would change the canonical bytes
    // and count as an unknown member.
    file->remove(QStringLiteral("sha256"));
    // Version 1 had no signature: there it is an unknown member like any other.
    const QJsonValue signature =
        *version >= 2 ? file->take(QStringLiteral("signature")) : QJsonValue(QJsonValue::Undefined);
    if (!read.onlyMembers(*file, {"format", "version", "header", "transactions"},
                          QStringLiteral("the image")))
        return refused();
    // Made from the parsed object and not from the raw bytes, so indentation and the order of
    // members in the file do not matter.
    const QByteArray canonical = canonicalBytes(*file);
    // An upper-case hash passes, unlike the other hex in the file; saving writes it in lower case.
    if (hashOf(canonical) != storedHash.toLower()) {
        read.fail(
            QStringLiteral("the image's SHA-256 does not match its content: it was changed "
                           "or damaged"));
        return refused();
    }
    FiscalMemoryImage image;
    image.version = *version;
    // The signature comes before header and transactions, so the fields of a signed image are read
    // only once its content has been verified.
    if ((!signature.isUndefined() && !readSignature(signature, canonical, read, image.signature)) ||
        !readHeader(file->value(QStringLiteral("header")), *version, read, image.header) ||
        !readTransactions(file->value(QStringLiteral("transactions")), read, image.transactions))
        return refused();
    // What was read must be what is written again, or a saved copy would have another hash and
    // a signature that no longer matches.
    if (image.canonicalContent() != canonical) {
        read.fail(
            QStringLiteral("the image is not written as this program writes it (a number "
                           "or text in another form)"));
        return refused();
    }
    return image;
}

// Looks at the file before opening it: a pipe or device could block or have no end, and an
// oversized file need not be read. The messages name the file, which parseImage does not know.
Expected<FiscalMemoryImage> loadImage(const QString& fileName) {
    const QFileInfo info(fileName);
    const auto fail = [](const QString& text) { return unexpected(text); };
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
    // A file that grew past the limit arrives here as MaxFileSize + 1 bytes, which fileObject
    // refuses as too large; without the extra byte it would look like a file cut short.
    auto image = parseImage(bytes);
    if (!image) return fail(QStringLiteral("%1: %2").arg(fileName, image.error()));
    return image;
}

}  // namespace korvalen
