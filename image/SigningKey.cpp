/*
 * Makes, loads and uses Ed25519 keys through OpenSSL's EVP and PEM calls. The private constructor
 * is reached only from generate and load, after the key type is settled, so signing and export
 * need not check it again. Those methods report failure as an empty byte array, while making,
 * loading and writing keys give a sentence. OpenSSL queues its errors per thread, so failures are
 * either read out as a reason or cleared, lest a later call report them as its own.
 * writeNewKeyPair ties the steps together: generate, encode both halves, then create the two
 * files.
 */
#include "image/SigningKey.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

namespace korvalen {

namespace {

// A key file is a few hundred bytes; anything much larger is not one.
constexpr qint64 MaxKeyFileSize = 64 * 1024;

// unique_ptr calls its deleter only for a non-null pointer, so a failed BIO_new needs no special
// case when the scope ends.
struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
struct MdContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using BioPointer = std::unique_ptr<BIO, BioFree>;
using MdContextPointer = std::unique_ptr<EVP_MD_CTX, MdContextFree>;

// Takes ownership of `key`: the last shared_ptr copy frees it, so callers must not. OpenSSL's null
// becomes an empty pointer, which callers test as the failure.
std::shared_ptr<EVP_PKEY> ownedKey(EVP_PKEY* key) {
    return key ? std::shared_ptr<EVP_PKEY>(key, EVP_PKEY_free) : nullptr;
}

// OpenSSL's reason for its last failure, and its queue emptied for the next call.
QString opensslReason() {
    // This takes the oldest queued error; one failing call may queue several, and the rest are
    // dropped by the clear below.
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0) return QStringLiteral("no reason given");
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return QString::fromLatin1(text);
}

// Refuses to ask for a pass phrase: a program run by scripts never waits on the terminal.
int noPassPhrase(char*, int, int, void*) {
    // The callback must be passed even though it supplies nothing: with a null one OpenSSL falls
    // back to its own, which prompts.
    return 0;
}

// `data` points into the BIO's own buffer, so the bytes are copied out before the caller's
// BioPointer frees it.
QByteArray bioBytes(BIO* bio) {
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return size > 0 ? QByteArray(data, qsizetype(size)) : QByteArray();
}

// Creates `fileName` with `permissions` and writes `bytes`; refuses a file that exists, also
// one that appears between the look and the write.
Expected<void> writeNewFile(const QString& fileName, const QByteArray& bytes,
                            QFileDevice::Permissions permissions) {
    QFile file(fileName);
    // NewOnly makes the look and the creation one step, and the permissions hold from creation on,
    // so a private key is at no moment readable by others. The exists() call afterwards only picks
    // the sentence.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, permissions))
        return unexpected(
            QFileInfo::exists(fileName)
                ? QStringLiteral("%1 exists: a key is never overwritten").arg(fileName)
                : QStringLiteral("cannot create %1: %2").arg(fileName, file.errorString()));
    // QFile buffers what it is given, so a full disk may show only at the flush.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        // The reason is taken before remove(), which closes the file and can reset its error text.
        // Only a file created by this call gets removed.
        const QString reason =
            QStringLiteral("cannot write %1: %2").arg(fileName, file.errorString());
        file.remove();
        return unexpected(reason);
    }
    return {};
}

}  // namespace

Expected<SigningKey> SigningKey::generate() {
    auto key = ownedKey(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
    if (!key)
        return unexpected(QStringLiteral("cannot make an Ed25519 key: %1").arg(opensslReason()));
    return SigningKey(std::move(key));
}

// The checks run from cheap to costly, and the type comes last because it is known only once the
// PEM is parsed.
Expected<SigningKey> SigningKey::load(const QString& fileName) {
    const auto fail = [&](const QString& text) {
        return unexpected(QStringLiteral("the key %1: %2").arg(fileName, text));
    };
    const QFileInfo info(fileName);
    if (!info.exists()) return fail(QStringLiteral("does not exist"));
    // Directories, devices and pipes stop here; opening a pipe could wait for a writer. A link to
    // a regular file passes.
    if (!info.isFile()) return fail(QStringLiteral("is not a regular file"));
    if (info.size() > MaxKeyFileSize) return fail(QStringLiteral("is too large to be a key"));
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) return fail(file.errorString());
    // The read has its own bound because the file may grow after the size check. At most 65537
    // bytes come back, so the cast to int below cannot overflow.
    const QByteArray pem = file.read(MaxKeyFileSize + 1);
    // The BIO reads from `pem` without copying it, so `pem` must outlive it; being declared first,
    // it is destroyed last.
    BioPointer bio(BIO_new_mem_buf(pem.constData(), int(pem.size())));
    if (!bio) return fail(opensslReason());
    auto key = ownedKey(PEM_read_bio_PrivateKey(bio.get(), nullptr, noPassPhrase, nullptr));
    if (!key)
        return fail(
            QStringLiteral("is not an unencrypted PEM private key (%1)").arg(opensslReason()));
    // The PEM reader accepts other kinds of key too, such as RSA, which would break the fixed
    // sizes used here.
    if (EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519)
        return fail(QStringLiteral("is not an Ed25519 key"));
    return SigningKey(std::move(key));
}

QByteArray SigningKey::publicKey() const {
    QByteArray raw(PublicKeySize, '\0');
    // `size` goes in as the buffer's capacity and comes back as the bytes written, hence the
    // second check against the constant.
    std::size_t size = std::size_t(raw.size());
    if (EVP_PKEY_get_raw_public_key(key_.get(), reinterpret_cast<unsigned char*>(raw.data()),
                                    &size) != 1 ||
        size != std::size_t(PublicKeySize)) {
        ERR_clear_error();
        return {};
    }
    return raw;
}

// Signs in one call, since Ed25519 takes the whole message at once and not in pieces. The context
// is new for each signature, so no state passes from one to the next.
QByteArray SigningKey::sign(const QByteArray& message) const {
    MdContextPointer context(EVP_MD_CTX_new());
    QByteArray signature(SignatureSize, '\0');
    std::size_t size = std::size_t(signature.size());
    // Ed25519 hashes the message itself: no digest is named.
    if (!context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key_.get()) != 1 ||
        EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &size,
                       reinterpret_cast<const unsigned char*>(message.constData()),
                       std::size_t(message.size())) != 1 ||
        size != std::size_t(SignatureSize)) {
        ERR_clear_error();
        return {};
    }
    return signature;
}

QByteArray SigningKey::privateKeyPem() const {
    BioPointer bio(BIO_new(BIO_s_mem()));
    // The null cipher leaves the PEM unencrypted, which load needs because it has no pass phrase
    // to offer.
    if (!bio || PEM_write_bio_PrivateKey(bio.get(), key_.get(), nullptr, nullptr, 0, nullptr,
                                         nullptr) != 1) {
        ERR_clear_error();
        return {};
    }
    return bioBytes(bio.get());
}

QByteArray SigningKey::publicKeyPem() const {
    BioPointer bio(BIO_new(BIO_s_mem()));
    if (!bio || PEM_write_bio_PUBKEY(bio.get(), key_.get()) != 1) {
        ERR_clear_error();
        return {};
    }
    return bioBytes(bio.get());
}

bool verifySignature(const QByteArray& publicKey, const QByteArray& message,
                     const QByteArray& signature) {
    if (publicKey.size() != SigningKey::PublicKeySize ||
        signature.size() != SigningKey::SignatureSize)
        return false;
    auto key = ownedKey(EVP_PKEY_new_raw_public_key(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(publicKey.constData()),
        std::size_t(publicKey.size())));
    MdContextPointer context(EVP_MD_CTX_new());
    // EVP_DigestVerify gives 1 for a match, 0 for a mismatch and possibly a negative number for
    // other errors, so only a comparison with 1 will do: a plain truth test would accept the
    // negative ones.
    const bool valid =
        key && context &&
        EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
        EVP_DigestVerify(context.get(),
                         reinterpret_cast<const unsigned char*>(signature.constData()),
                         std::size_t(signature.size()),
                         reinterpret_cast<const unsigned char*>(message.constData()),
                         std::size_t(message.size())) == 1;
    // Cleared on success and failure alike, as a rejected signature can also leave errors queued.
    ERR_clear_error();
    return valid;
}

// Hashes whatever it is given: an empty key still yields 64 digits, so callers check for one
// first, as writeNewKeyPair does.
QString keyFingerprint(const QByteArray& publicKey) {
    return QString::fromLatin1(
        QCryptographicHash::hash(publicKey, QCryptographicHash::Sha256).toHex());
}

Expected<QString> writeNewKeyPair(const QString& fileName) {
    const QString publicFileName = fileName + QStringLiteral(".pub");
    // exists() follows links and is false for one whose target is gone, so links are looked for
    // separately.
    for (const QString& name : {fileName, publicFileName})
        if (QFileInfo::exists(name) || QFileInfo(name).isSymLink())
            return unexpected(QStringLiteral("%1 exists: a key is never overwritten").arg(name));
    const auto key = SigningKey::generate();
    if (!key) return unexpected(key.error());
    // Both halves are encoded before the first file is created, so a failure here leaves nothing
    // on the disk.
    const QByteArray privatePem = key->privateKeyPem();
    const QByteArray publicPem = key->publicKeyPem();
    const QByteArray publicKey = key->publicKey();
    if (privatePem.isEmpty() || publicPem.isEmpty() || publicKey.isEmpty())
        return unexpected(QStringLiteral("cannot write the key in PEM: %1").arg(opensslReason()));
    if (const auto written =
            writeNewFile(fileName, privatePem, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        !written)
        return unexpected(written.error());
    if (const auto written = writeNewFile(publicFileName, publicPem,
                                          QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ReadGroup | QFileDevice::ReadOther);
        !written) {
        // Half a pair is no key: the private key goes with the public one that failed.
        QFile::remove(fileName);
        return unexpected(written.error());
    }
    return keyFingerprint(publicKey);
}

}  // namespace korvalen
