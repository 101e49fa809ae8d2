#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

#include "common/Expected.h"

// OpenSSL's key type, kept out of this header.
struct evp_pkey_st;

namespace korvalen {

// An Ed25519 key pair that signs fiscal memory images. Its files are OpenSSL's standard PEM
// (PKCS #8 for the private key, SubjectPublicKeyInfo for the public one), so `openssl pkey` reads
// them and a key can be checked or made with standard tools. OpenSSL's libcrypto rather than
// libsodium: it is already on the machines that build and run us, and libsodium would bring a
// package and a key file format of its own for the same Ed25519.
class SigningKey {
  public:
    static constexpr qsizetype PublicKeySize = 32;
    static constexpr qsizetype SignatureSize = 64;

    // A new key pair from the system's random source; none (with a sentence) when there is none.
    static Expected<SigningKey> generate();
    // The private key in the PEM file `fileName`; an encrypted key or another kind of key is
    // refused with a sentence (nothing is ever asked on the terminal).
    static Expected<SigningKey> load(const QString& fileName);

    // The 32 bytes of the public key.
    QByteArray publicKey() const;
    // The 64-byte Ed25519 signature of `message`; empty when OpenSSL fails.
    QByteArray sign(const QByteArray& message) const;
    // The key files' contents.
    QByteArray privateKeyPem() const;
    QByteArray publicKeyPem() const;

  private:
    explicit SigningKey(std::shared_ptr<evp_pkey_st> key) : key_(std::move(key)) {}
    std::shared_ptr<evp_pkey_st> key_;
};

// Whether `signature` is the Ed25519 signature of `message` by `publicKey` (32 raw bytes).
bool verifySignature(const QByteArray& publicKey, const QByteArray& message,
                     const QByteArray& signature);

// A public key's fingerprint: SHA-256 of its 32 raw bytes, 64 lower-case hex digits.
QString keyFingerprint(const QByteArray& publicKey);

// Writes a new key pair: the private key to `fileName`, created readable and writable by its
// owner alone (0600), and the public key to `fileName`.pub. Refuses when either file exists:
// a key is never overwritten. The public key's fingerprint, or none with a sentence.
Expected<QString> writeNewKeyPair(const QString& fileName);

}  // namespace korvalen
