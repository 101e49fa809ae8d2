#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

class QSettings;

namespace korvalen {

// The window's choices remembered between runs: the printer type, the port and the speed as
// their lists show them, the save folder, the reader's name and the window's geometry. Empty
// values were never remembered. Also the private key that signs the image of every read, when
// the user named one (`[image] signingKey=FILE` in the settings file; made by `korvalen-read
// --new-key FILE`).
class WindowSettings {
  public:
    // The user's own settings, in the platform's usual place.
    WindowSettings();
    // Settings kept in the INI file `fileName` alone (tests use a temporary one); the archive,
    // until one is named, beside it.
    explicit WindowSettings(const QString& fileName);
    ~WindowSettings();
    WindowSettings(const WindowSettings&) = delete;
    WindowSettings& operator=(const WindowSettings&) = delete;

    QString printerType() const;
    void setPrinterType(const QString& name);
    QString port() const;
    void setPort(const QString& name);
    QString speed() const;
    void setSpeed(const QString& speed);
    QString saveFolder() const;
    void setSaveFolder(const QString& folder);
    // «Ανάγνωση από»: the name the audit report gives as the reader.
    QString operatorName() const;
    void setOperatorName(const QString& name);
    QByteArray geometry() const;
    void setGeometry(const QByteArray& geometry);
    QString signingKey() const;
    void setSigningKey(const QString& fileName);
    // The archive of reads: a file path or a postgresql:// address; the program's own
    // archive.sqlite in its data folder until the user names another, none once turned off.
    QString archiveLocation() const;
    bool archiveOff() const;
    // The archive used until one is named.
    const QString& defaultArchiveLocation() const { return defaultArchive_; }
    // A location named (empty: the program's own again), or the archive turned off or on.
    void setArchiveLocation(const QString& location);
    void setArchiveOff(bool off);

    // Writes what was set to its place; the settings write themselves in time anyway.
    void sync();

  private:
    QString text(const char* key) const;
    void setText(const char* key, const QString& value);

    std::unique_ptr<QSettings> settings_;
    QString defaultArchive_;
};

}  // namespace korvalen
