/*
 * Turns a read into one unambiguous byte string and hashes it, giving the value that chains reads
 * together. readDigestContent writes the fields through DigestWriter, and readSha256 hashes the
 * result. The image enters only as the hash the caller passes in, so checking its bytes against
 * that hash is a separate step.
 */
#include "archive/ReadDigest.h"

#include <QCryptographicHash>

#include "archive/ArchivedRead.h"

namespace korvalen {

namespace {

// Each field is its name, its length in decimal, ':' and its bytes, then a line feed: no field's
// bytes can pass for another field's, whatever they hold.
class DigestWriter {
  public:
    // For example, field("port", "COM1") appends "port 4:COM1" and a line feed.
    void field(const char* name, const QByteArray& bytes) {
        out_ += name;
        out_ += ' ';
        out_ += QByteArray::number(bytes.size());
        out_ += ':';
        out_ += bytes;
        out_ += '\n';
    }
    // The length counts UTF-8 bytes, not characters: a Greek letter counts as 2.
    void field(const char* name, const QString& text) { field(name, text.toUtf8()); }
    void field(const char* name, qint64 number) { field(name, QByteArray::number(number)); }
    // 17 significant digits give back the same double.
    void field(const char* name, double number) {
        field(name, QByteArray::number(number, 'g', 17));
    }
    QByteArray bytes() const { return out_; }

  private:
    QByteArray out_;
};

// Converting to UTC drops the reading machine's offset, which is why readDigestContent writes the
// offset as a field of its own.
QString utcText(const QDateTime& when) {
    return when.toUTC().toString(Qt::ISODateWithMs);
}

}  // namespace

// trimmed() strips whitespace at both ends, so a padded and an unpadded serial give the same key.
QString serialKey(const QByteArray& serialNumber) {
    return QString::fromLatin1(serialNumber.trimmed());
}

// Field names, their order and the number formats all enter the hash. Changing any of them gives
// stored reads a different digest, and verify would then report them as damaged.
QByteArray readDigestContent(const ReadToStore& read, int sequence, const QString& imageSha256,
                             const QString& previousSha256) {
    DigestWriter w;
    w.field("format", QByteArrayLiteral("korvalen-archive-read 1"));
    w.field("serial", serialKey(read.serialNumber));
    w.field("model", read.model);
    w.field("sequence", qint64(sequence));
    w.field("previous", previousSha256);
    w.field("started", utcText(read.started));
    w.field("started-offset", qint64(read.started.offsetFromUtc()));
    w.field("ended", utcText(read.ended));
    w.field("ended-offset", qint64(read.ended.offsetFromUtc()));
    w.field("port", read.port);
    w.field("program", read.programVersion);
    w.field("last-z", qint64(read.lastZ));
    w.field("image", imageSha256);
    w.field("builds-on", read.buildsOnSha256);
    // Each list is preceded by its size, which fixes where it ends; an empty list still
    // contributes its 0. This matters because the field name "z" recurs in all three lists.
    w.field("z-records", qint64(read.zRecords.size()));
    for (const ZRecord& z : read.zRecords) {
        w.field("z", qint64(z.zNo));
        w.field("zdate", z.zDate);
        w.field("ds", z.ds);
        w.field("ds2", z.ds2);
        w.field("gpn", qint64(z.gpn));
        w.field("counter1", qint64(z.counter1));
        w.field("disconnections", qint64(z.disconnections));
        w.field("counter3", qint64(z.counter3));
        w.field("counter4", qint64(z.counter4));
    }
    w.field("header-changes", qint64(read.headerChanges.size()));
    for (const HeaderChangeRecord& h : read.headerChanges) {
        w.field("z", qint64(h.zNo));
        w.field("count", qint64(h.headerChanges));
        // Every header line is written, blank ones included with length 0, so text moved from one
        // line to another changes the digest.
        for (const QByteArray& line : h.headerLines) w.field("line", line);
    }
    w.field("fault-records", qint64(read.faultRecords.size()));
    for (const FaultRecord& f : read.faultRecords) {
        w.field("z", qint64(f.zNo));
        w.field("third", qint64(f.thirdCount));
        w.field("interventions", qint64(f.interventions));
        w.field("faults", qint64(f.faults));
    }
    return w.bytes();
}

QString sha256Hex(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Both hashes are taken as given: verify passes the stored ones to reproduce the digest of an
// archived read.
QString readSha256(const ReadToStore& read, int sequence, const QString& imageSha256,
                   const QString& previousSha256) {
    return sha256Hex(readDigestContent(read, sequence, imageSha256, previousSha256));
}

}  // namespace korvalen
