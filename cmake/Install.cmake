# What `cmake --install` and the Debian package put on a machine: the three programs, the man page
# of korvalen-read, the README, the desktop entry and the icon. Tests, benchmarks and fuzz targets
# stay in the build tree.
include(GNUInstallDirs)

install(TARGETS korvalen korvalen-read korvalen-emu RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Man pages go in compressed; -n leaves the name and time out, so every build gives the same bytes.
set(KORVALEN_MAN_SOURCE ${CMAKE_SOURCE_DIR}/packaging/korvalen-read.1)
set(KORVALEN_MAN_PAGE ${CMAKE_BINARY_DIR}/packaging/korvalen-read.1.gz)
add_custom_command(OUTPUT ${KORVALEN_MAN_PAGE}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
    COMMAND gzip -9 -n -c ${KORVALEN_MAN_SOURCE} > ${KORVALEN_MAN_PAGE}
    DEPENDS ${KORVALEN_MAN_SOURCE}
    COMMENT "Compressing the korvalen-read man page")
add_custom_target(korvalen-read-man DEPENDS ${KORVALEN_MAN_PAGE})
# Made with the program it describes, so building the three programs is enough to install.
add_dependencies(korvalen-read korvalen-read-man)

install(FILES ${KORVALEN_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# GNUInstallDirs' DOCDIR is named after the project (Korvalen); Debian wants the package's name.
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/korvalen)
install(FILES packaging/korvalen.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES packaging/korvalen.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
