#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include "image/SigningKey.h"
#include "tests/support/KeepingError.h"

using namespace korvalen;

// The Ed25519 keys that sign images: their files, their fingerprint, what they sign.

namespace {

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

unsigned modeOf(const QString& path) {
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777
                                                                     : 0xFFFF;
}

TEST(NewKeyPair, WritesThePrivateKeyForItsOwnerAloneAndThePublicKeyBesideIt) {
    QTemporaryDir dir;
    const QString keyFile = dir.filePath("signing.key");
    QString error;
    const auto fingerprint = keepingError(writeNewKeyPair(keyFile), error);
    ASSERT_TRUE(fingerprint) << qPrintable(error);
    EXPECT_EQ(modeOf(keyFile), 0600u);
    EXPECT_TRUE(fileBytes(keyFile).startsWith("-----BEGIN PRIVATE KEY-----"));
    EXPECT_TRUE(fileBytes(keyFile + ".pub").startsWith("-----BEGIN PUBLIC KEY-----"));

    // The fingerprint is SHA-256 of the raw public key: the last 32 bytes of the .pub's DER.
    QByteArray pem = fileBytes(keyFile + ".pub");
    pem.replace("-----BEGIN PUBLIC KEY-----", "").replace("-----END PUBLIC KEY-----", "");
    const QByteArray der = QByteArray::fromBase64(pem.trimmed());
    ASSERT_EQ(der.size(), 44);
    EXPECT_EQ(*fingerprint,
              QString::fromLatin1(
                  QCryptographicHash::hash(der.right(32), QCryptographicHash::Sha256).toHex()));
    EXPECT_EQ(fingerprint->size(), 64);

    const auto key = keepingError(SigningKey::load(keyFile), error);
    ASSERT_TRUE(key) << qPrintable(error);
    EXPECT_EQ(keyFingerprint(key->publicKey()), *fingerprint);
}

TEST(NewKeyPair, NeverOverwritesAFileOfEitherName) {
    QTemporaryDir dir;
    const QString keyFile = dir.filePath("signing.key");
    writeFile(keyFile, "an older key\n");
    QString error;
    EXPECT_FALSE(keepingError(writeNewKeyPair(keyFile), error));
    EXPECT_TRUE(error.contains("exists: a key is never overwritten")) << qPrintable(error);
    EXPECT_EQ(fileBytes(keyFile), QByteArray("an older key\n"));
    EXPECT_FALSE(QFile::exists(keyFile + ".pub"));

    const QString other = dir.filePath("other.key");
    writeFile(other + ".pub", "an older public key\n");
    error.clear();
    EXPECT_FALSE(keepingError(writeNewKeyPair(other), error));
    EXPECT_TRUE(error.contains("other.key.pub exists")) << qPrintable(error);
    EXPECT_FALSE(QFile::exists(other)) << "no half pair is left";
    EXPECT_EQ(fileBytes(other + ".pub"), QByteArray("an older public key\n"));
}

TEST(SigningKeyFile, WhatIsNoUnencryptedEd25519PrivateKeyIsRefusedWithItsReason) {
    QTemporaryDir dir;
    const QString keyFile = dir.filePath("signing.key");
    QString error;
    ASSERT_TRUE(keepingError(writeNewKeyPair(keyFile), error)) << qPrintable(error);
    writeFile(dir.filePath("text.key"), "not a key\n");
    const struct {
        QString file;
        const char* reason;
    } cases[] = {
        {keyFile + ".pub", "is not an unencrypted PEM private key"},
        {dir.filePath("text.key"), "is not an unencrypted PEM private key"},
        {dir.filePath("none.key"), "does not exist"},
        {dir.path(), "is not a regular file"},
    };
    for (const auto& c : cases) {
        error.clear();
        EXPECT_FALSE(keepingError(SigningKey::load(c.file), error)) << qPrintable(c.file);
        EXPECT_TRUE(error.contains(c.reason)) << qPrintable(error);
    }
}

TEST(Signature, BindsTheMessageToTheKey) {
    QString error;
    const auto key = keepingError(SigningKey::generate(), error);
    const auto other = keepingError(SigningKey::generate(), error);
    ASSERT_TRUE(key && other) << qPrintable(error);
    const QByteArray message = "{\"format\":\"korvalen-fiscal-memory-image\"}";
    const QByteArray signature = key->sign(message);
    ASSERT_EQ(signature.size(), SigningKey::SignatureSize);
    EXPECT_TRUE(verifySignature(key->publicKey(), message, signature));
    QByteArray changed = message;
    changed[3] = 'F';
    EXPECT_FALSE(verifySignature(key->publicKey(), changed, signature));
    EXPECT_FALSE(verifySignature(other->publicKey(), message, signature));
    EXPECT_FALSE(verifySignature(key->publicKey(), message, signature.left(63)));
    EXPECT_NE(keyFingerprint(key->publicKey()), keyFingerprint(other->publicKey()));
}

}  // namespace
