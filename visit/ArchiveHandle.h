#pragma once

#include <QString>
#include <memory>

#include "archive/Archive.h"
#include "archive/ArchiveResult.h"

namespace korvalen {

// An archive opened at its first use on the thread that uses it, and opened again after a
// failed open or a change of location: a fault that went away (a server back up) is not
// remembered. Empty location: none, and every use answers `offFault`.
class ArchiveHandle {
  public:
    void setLocation(const QString& location) {
        if (location == location_) return;
        archive_.reset();
        location_ = location;
    }
    const QString& location() const { return location_; }

    ArchiveResult<Archive*> archive(const ArchiveFault& offFault) {
        if (archive_) return archive_.get();
        if (location_.isEmpty()) return unexpected(offFault);
        auto opened = Archive::open(location_);
        if (!opened) return unexpected(opened.error());
        archive_ = std::move(*opened);
        return archive_.get();
    }

    void release() { archive_.reset(); }

  private:
    QString location_;
    std::unique_ptr<Archive> archive_;
};

}  // namespace korvalen
