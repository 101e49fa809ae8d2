/*
 * Keeps the window's choices in a QSettings store, each under a fixed key. The getters and setters
 * go through text and setText, apart from the geometry and the archive switch, which are not
 * strings and use the store directly. Nothing is cached here, so a getter sees what the last
 * setter stored. The one value held outside the store is the default archive path, fixed at
 * construction.
 */
#include "ui/WindowSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include "archive/ArchiveLocation.h"

namespace korvalen {

namespace {

// The part before the slash is the section in an INI file: image/signingKey is signingKey under
// [image]. A renamed key no longer finds the value remembered under the old one.
constexpr char PrinterTypeKey[] = "device/printerType";
constexpr char PortKey[] = "device/port";
constexpr char SpeedKey[] = "device/speed";
constexpr char SaveFolderKey[] = "files/saveFolder";
constexpr char GeometryKey[] = "window/geometry";
constexpr char SigningKeyKey[] = "image/signingKey";
constexpr char OperatorNameKey[] = "report/operatorName";
constexpr char ArchiveLocationKey[] = "archive/location";
constexpr char ArchiveOffKey[] = "archive/off";

}  // namespace

WindowSettings::WindowSettings()
    : settings_(
          std::make_unique<QSettings>(QStringLiteral("Korvalen"), QStringLiteral("korvalen"))),
      defaultArchive_(defaultArchivePath()) {}

WindowSettings::WindowSettings(const QString& fileName)
    : settings_(std::make_unique<QSettings>(fileName, QSettings::IniFormat)),
      defaultArchive_(
          QFileInfo(fileName).absoluteDir().filePath(QStringLiteral("archive.sqlite"))) {}

// Defined here, where QSettings is a complete type: the header only declares it, and unique_ptr
// needs the full type to delete it.
WindowSettings::~WindowSettings() = default;

// A key that was never set gives an invalid QVariant, and so an empty string.
QString WindowSettings::text(const char* key) const {
    return settings_->value(QLatin1String(key)).toString();
}

void WindowSettings::setText(const char* key, const QString& value) {
    settings_->setValue(QLatin1String(key), value);
}

QString WindowSettings::printerType() const {
    return text(PrinterTypeKey);
}
void WindowSettings::setPrinterType(const QString& name) {
    setText(PrinterTypeKey, name);
}
QString WindowSettings::port() const {
    return text(PortKey);
}
void WindowSettings::setPort(const QString& name) {
    setText(PortKey, name);
}
QString WindowSettings::speed() const {
    return text(SpeedKey);
}
void WindowSettings::setSpeed(const QString& speed) {
    setText(SpeedKey, speed);
}
QString WindowSettings::saveFolder() const {
    return text(SaveFolderKey);
}
void WindowSettings::setSaveFolder(const QString& folder) {
    setText(SaveFolderKey, folder);
}

QString WindowSettings::operatorName() const {
    return text(OperatorNameKey);
}
void WindowSettings::setOperatorName(const QString& name) {
    setText(OperatorNameKey, name);
}

QByteArray WindowSettings::geometry() const {
    return settings_->value(QLatin1String(GeometryKey)).toByteArray();
}
void WindowSettings::setGeometry(const QByteArray& geometry) {
    settings_->setValue(QLatin1String(GeometryKey), geometry);
}

QString WindowSettings::signingKey() const {
    return text(SigningKeyKey);
}
void WindowSettings::setSigningKey(const QString& fileName) {
    setText(SigningKeyKey, fileName);
}

// Does not look at archiveOff: a location comes back even when the archive is off, so a caller has
// to ask both.
QString WindowSettings::archiveLocation() const {
    const QString named = text(ArchiveLocationKey);
    return named.isEmpty() ? defaultArchive_ : named;
}
bool WindowSettings::archiveOff() const {
    return settings_->value(QLatin1String(ArchiveOffKey), false).toBool();
}
// Trimming makes a name of blanks alone empty, which archiveLocation reads as the default.
void WindowSettings::setArchiveLocation(const QString& location) {
    setText(ArchiveLocationKey, location.trimmed());
}
void WindowSettings::setArchiveOff(bool off) {
    settings_->setValue(QLatin1String(ArchiveOffKey), off);
}

void WindowSettings::sync() {
    settings_->sync();
}

}  // namespace korvalen
