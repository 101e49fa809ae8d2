#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <functional>

#include "image/FiscalMemoryImage.h"
#include "image/SigningKey.h"
#include "tests/support/KeepingError.h"

using namespace korvalen;

// The image's file: what the program writes it loads again, whatever the header holds; version
// 1 is still read with its own hash; a signature is checked on every load.

namespace {

const QString Version1Fixture =
    QStringLiteral(KORVALEN_SOURCE_DIR "/tests/e2e/fixtures/fp700-small.image");

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

FiscalMemoryImage fixtureImage() {
    QString error;
    auto image = keepingError(parseImage(fileBytes(Version1Fixture)), error);
    EXPECT_TRUE(image) << qPrintable(error);
    return image.value_or(FiscalMemoryImage{});
}

// An image of the current version, as the program records it today.
FiscalMemoryImage recordedImage() {
    FiscalMemoryImage image = fixtureImage();
    image.version = FiscalMemoryImage::FormatVersion;
    return image;
}

// A file's JSON changed and its hash made right again, as a careful forger would.
QByteArray rehashed(const QByteArray& json, const std::function<void(QJsonObject&)>& change) {
    QJsonObject file = QJsonDocument::fromJson(json).object();
    change(file);
    const QJsonValue signature = file.take("signature");
    file.remove("sha256");
    const QByteArray canonical = QJsonDocument(file).toJson(QJsonDocument::Compact);
    file.insert("sha256",
                QString::fromLatin1(
                    QCryptographicHash::hash(canonical, QCryptographicHash::Sha256).toHex()));
    if (!signature.isUndefined()) file.insert("signature", signature);
    return QJsonDocument(file).toJson();
}

void changeHeader(QJsonObject& file, const char* name, const QJsonValue& value) {
    QJsonObject header = file["header"].toObject();
    header[name] = value;
    file["header"] = header;
}

// ---- Header fields: recorded, saved, loaded.

struct HeaderCase {
    const char* legend;
    std::function<void(ImageHeader&)> change;
    const char* refusal;  // null: the image loads again the same
};

class HeaderFields : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderFields, WhatIsRecordedLoadsAgainTheSameOrIsRefusedWithItsReason) {
    const HeaderCase& c = GetParam();
    FiscalMemoryImage image = recordedImage();
    c.change(image.header);
    QString error;
    const auto loaded = keepingError(parseImage(image.toJson()), error);
    if (c.refusal) {
        EXPECT_FALSE(loaded) << c.legend;
        EXPECT_TRUE(error.contains(c.refusal)) << c.legend << ": " << qPrintable(error);
        return;
    }
    ASSERT_TRUE(loaded) << c.legend << ": " << qPrintable(error);
    EXPECT_EQ(*loaded, image) << c.legend;
    EXPECT_EQ(loaded->sha256(), image.sha256()) << c.legend;
    EXPECT_EQ(loaded->toJson(), image.toJson()) << c.legend;
}

INSTANTIATE_TEST_SUITE_P(
    Image, HeaderFields,
    ::testing::Values(
        HeaderCase{"a serial number holding 0xFF",
                   [](ImageHeader& h) { h.serialNumber = "CAS7005432\xFF"; }, nullptr},
        HeaderCase{"a serial number holding a line feed and NUL",
                   [](ImageHeader& h) {
                       h.serialNumber = QByteArray(
                           "CAS\n\0"
                           "5432",
                           9);
                   },
                   nullptr},
        HeaderCase{"a serial number holding a backslash",
                   [](ImageHeader& h) { h.serialNumber = "CAS\\xFF"; }, nullptr},
        HeaderCase{"a port holding a line feed",
                   [](ImageHeader& h) { h.port = "COM1\ncompare: 0 differences"; }, nullptr},
        HeaderCase{"a port holding control characters",
                   [](ImageHeader& h) { h.port = QStringLiteral("\x1B[2J\u202E/dev/ttyS0"); },
                   nullptr},
        HeaderCase{"a Greek port name",
                   [](ImageHeader& h) { h.port = QStringLiteral("/dev/σειριακή"); }, nullptr},
        HeaderCase{"a port of 256 characters", [](ImageHeader& h) { h.port = QString(256, u'p'); },
                   nullptr},
        HeaderCase{"a port of 257 characters", [](ImageHeader& h) { h.port = QString(257, u'p'); },
                   "\"port\" is longer than 256 characters"},
        HeaderCase{"a read time of 257 characters",
                   [](ImageHeader& h) { h.endLocal = QString(257, u'1'); },
                   "\"endLocal\" is longer than 256 characters"},
        HeaderCase{"the read it builds on",
                   [](ImageHeader& h) { h.buildsOnSha256 = QString(64, u'c'); }, nullptr},
        HeaderCase{"a read it builds on named in upper-case hex",
                   [](ImageHeader& h) { h.buildsOnSha256 = QString(64, u'C'); },
                   "\"buildsOn\" is not a SHA-256"},
        HeaderCase{"a read it builds on named by a short hash",
                   [](ImageHeader& h) { h.buildsOnSha256 = QString(63, u'c'); },
                   "\"buildsOn\" is not a SHA-256"}));

// The read an image builds on is part of what its hash and signature cover; a full read's image
// names none and keeps the bytes it always had.
TEST(ImageBuildsOn, IsCoveredByTheHashAndAbsentFromAFullRead) {
    FiscalMemoryImage image = recordedImage();
    EXPECT_FALSE(image.toJson().contains("buildsOn"));
    const QString fullHash = image.sha256();
    image.header.buildsOnSha256 = QString(64, u'c');
    EXPECT_NE(image.sha256(), fullHash);

    // Taking the name out, or changing it, without the hash made right again is found.
    QJsonObject file = QJsonDocument::fromJson(image.toJson()).object();
    QJsonObject header = file["header"].toObject();
    header.remove("buildsOn");
    file["header"] = header;
    QString error;
    EXPECT_FALSE(keepingError(parseImage(QJsonDocument(file).toJson()), error));
    EXPECT_TRUE(error.contains("SHA-256 does not match")) << qPrintable(error);
}

// ---- Version 1.

TEST(Version1Image, LoadsWithItsOwnHashAndSavesAgainByteForByte) {
    const QByteArray bytes = fileBytes(Version1Fixture);
    const FiscalMemoryImage image = fixtureImage();
    EXPECT_EQ(image.version, 1);
    EXPECT_FALSE(image.signature);
    EXPECT_EQ(image.sha256(), QJsonDocument::fromJson(bytes)["sha256"].toString());
    EXPECT_EQ(image.toJson(), bytes);
}

TEST(Version1Image, KeepsItsSerialNumberAsItWasWrittenBackslashAndAll) {
    const QByteArray bytes = rehashed(fileBytes(Version1Fixture), [](QJsonObject& file) {
        changeHeader(file, "serialNumber", "CAS\\xFF");
    });
    QString error;
    const auto image = keepingError(parseImage(bytes), error);
    ASSERT_TRUE(image) << qPrintable(error);
    EXPECT_EQ(image->header.serialNumber, QByteArray("CAS\\xFF"));
    EXPECT_EQ(image->sha256(), QJsonDocument::fromJson(bytes)["sha256"].toString());
}

// ---- Files in another form than the program writes.

struct FormCase {
    const char* legend;
    std::function<QByteArray()> make;
    const char* refusal;
};

class OtherForm : public ::testing::TestWithParam<FormCase> {};

TEST_P(OtherForm, IsRefusedWithItsReason) {
    const FormCase& c = GetParam();
    QString error;
    EXPECT_FALSE(keepingError(parseImage(c.make()), error)) << c.legend;
    EXPECT_TRUE(error.contains(c.refusal)) << c.legend << ": " << qPrintable(error);
}

QByteArray version2With(const std::function<void(QJsonObject&)>& change) {
    return rehashed(recordedImage().toJson(), change);
}

INSTANTIATE_TEST_SUITE_P(
    Image, OtherForm,
    ::testing::Values(
        FormCase{"a serial number escaped where nothing needs it",
                 [] {
                     return version2With(
                         [](QJsonObject& f) { changeHeader(f, "serialNumber", "CAS\\x41"); });
                 },
                 "\"serialNumber\" is not printable ASCII with the other bytes escaped"},
        FormCase{"a serial number with a raw 0xFF",
                 [] {
                     return version2With([](QJsonObject& f) {
                         changeHeader(f, "serialNumber", QStringLiteral("CAS\u00FF"));
                     });
                 },
                 "\"serialNumber\" is not printable ASCII"},
        FormCase{"a member the header does not have",
                 [] { return version2With([](QJsonObject& f) { changeHeader(f, "owner", "x"); }); },
                 "the header has an unknown member \"owner\""},
        FormCase{"bytes in upper-case hex",
                 [] {
                     return version2With([](QJsonObject& f) {
                         QJsonArray ts = f["transactions"].toArray();
                         QJsonObject t = ts[0].toObject();
                         t["command"] = t["command"].toString().toUpper() + "AB";
                         ts[0] = t;
                         f["transactions"] = ts;
                     });
                 },
                 "not a hex digit"},
        FormCase{"the read it builds on in version 1",
                 [] {
                     return rehashed(fileBytes(Version1Fixture), [](QJsonObject& f) {
                         changeHeader(f, "buildsOn", QString(64, u'c'));
                     });
                 },
                 "the header has an unknown member \"buildsOn\""},
        FormCase{"the read it builds on named by an empty text",
                 [] {
                     return version2With([](QJsonObject& f) { changeHeader(f, "buildsOn", ""); });
                 },
                 "\"buildsOn\" is not a SHA-256"},
        FormCase{"a signature in version 1",
                 [] {
                     return rehashed(fileBytes(Version1Fixture),
                                     [](QJsonObject& f) { f["signature"] = QJsonObject{}; });
                 },
                 "the image has an unknown member \"signature\""},
        FormCase{"a signature of an unknown algorithm",
                 [] {
                     return version2With([](QJsonObject& f) {
                         f["signature"] = QJsonObject{{"algorithm", "rsa"},
                                                      {"publicKey", QString(64, u'0')},
                                                      {"value", QString(128, u'0')}};
                     });
                 },
                 "the signature's algorithm \"rsa\" is unknown"},
        FormCase{"a signature of the wrong length",
                 [] {
                     return version2With([](QJsonObject& f) {
                         f["signature"] = QJsonObject{{"algorithm", "ed25519"},
                                                      {"publicKey", QString(64, u'0')},
                                                      {"value", QString(126, u'0')}};
                     });
                 },
                 "wrong length for Ed25519"}));

// ---- Signed images.

class SignedImage : public ::testing::Test {
  protected:
    void SetUp() override {
        QString error;
        auto key = keepingError(SigningKey::generate(), error);
        ASSERT_TRUE(key) << qPrintable(error);
        key_.emplace(std::move(*key));
    }
    std::optional<SigningKey> key_;
};

TEST_F(SignedImage, LoadsWithItsSignerAndTheSameHashAsUnsigned) {
    FiscalMemoryImage image = recordedImage();
    const QString unsignedHash = image.sha256();
    ASSERT_TRUE(image.sign(*key_));
    EXPECT_EQ(image.sha256(), unsignedHash);
    EXPECT_EQ(image.signerFingerprint(), keyFingerprint(key_->publicKey()));
    QString error;
    const auto loaded = keepingError(parseImage(image.toJson()), error);
    ASSERT_TRUE(loaded) << qPrintable(error);
    EXPECT_EQ(*loaded, image);
    EXPECT_EQ(loaded->signerFingerprint(), keyFingerprint(key_->publicKey()));
    EXPECT_EQ(loaded->toJson(), image.toJson());
}

TEST_F(SignedImage, AVersion1ImageSignedBecomesVersion2) {
    FiscalMemoryImage image = fixtureImage();
    ASSERT_TRUE(image.sign(*key_));
    EXPECT_EQ(image.version, 2);
    QString error;
    EXPECT_TRUE(keepingError(parseImage(image.toJson()), error)) << qPrintable(error);
}

TEST_F(SignedImage, AChangeWithItsHashMadeRightIsRefusedUnlessTheSignatureGoesToo) {
    FiscalMemoryImage image = recordedImage();
    ASSERT_TRUE(image.sign(*key_));
    const auto changePort = [](QJsonObject& f) { changeHeader(f, "port", "COM9"); };
    QString error;
    EXPECT_FALSE(keepingError(parseImage(rehashed(image.toJson(), changePort)), error));
    EXPECT_TRUE(error.contains("the image's signature does not match its content"))
        << qPrintable(error);

    // The signature of one image does not sign another.
    FiscalMemoryImage other = recordedImage();
    other.header.lastZ += 1;
    const QByteArray moved = rehashed(other.toJson(), [&](QJsonObject& f) {
        f["signature"] = QJsonDocument::fromJson(image.toJson())["signature"];
    });
    error.clear();
    EXPECT_FALSE(keepingError(parseImage(moved), error));
    EXPECT_TRUE(error.contains("signature does not match")) << qPrintable(error);

    // What a signature cannot do: the same change with the signature taken away loads, unsigned.
    const QByteArray stripped = rehashed(image.toJson(), [&](QJsonObject& f) {
        changePort(f);
        f.remove("signature");
    });
    const auto loaded = keepingError(parseImage(stripped), error);
    ASSERT_TRUE(loaded) << qPrintable(error);
    EXPECT_TRUE(loaded->signerFingerprint().isEmpty());
}

}  // namespace
