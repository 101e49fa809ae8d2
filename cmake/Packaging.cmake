# The Debian package, made by `cpack -G DEB` in a build tree; scripts/package does the whole run.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvalen)
set(CPACK_PACKAGE_VENDOR "Korvalen developers")
# project() names no version yet; once it does, CPack takes that one.
if(NOT PROJECT_VERSION)
    set(CPACK_PACKAGE_VERSION 0.1.0)
endif()
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Read the fiscal memory of CASIO FP-500/FP-600/FP-700 fiscal printers")
# Wrapped by hand to the width Debian uses; the empty line starts a second paragraph.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "Korvalen reads the fiscal memory of CASIO FP-500, FP-600 and FP-700 fiscal"
    "printers over an RS-232 line (a local serial port, a USB adapter or an"
    "RFC 2217 network serial server), shows one row per Z report in a grid and"
    "saves the rows to a fixed-width text file. Its texts are Greek."
    ""
    "The package holds the window (korvalen), the same read for scripts"
    "(korvalen-read) and an emulated printer to try it without one (korvalen-emu).")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Folders made for the package get 755 whatever the umask of the machine that builds it.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Korvalen developers <korvalen@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The Qt libraries the programs link come from dpkg-shlibdeps. The plugins Qt loads at run time
# are invisible to it: the SQLite driver that holds the Z table and the archive of reads, the
# PostgreSQL driver of an office's shared archive, and the SVG plugin for the icon.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, libqt6sql6-psql, libqt6svg6")

include(CPack)
