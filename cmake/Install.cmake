# What `cmake --install` and the Debian package put on a machine: the three programs, their man
# pages in English and Greek, the README, the Greek user guide, the desktop entry and the icon. Tests, benchmarks and fuzz targets
# stay in the build tree.
include(GNUInstallDirs)

install(TARGETS korvalen korvalen-read korvalen-emu RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Man pages go in compressed; -n leaves the name and time out, so every build gives the same bytes.
# The English pages in man1, the Greek ones (ASCII sources with groff escapes, made from their
# UTF-8 by scripts/man-ascii) in el/man1, where man finds them on a Greek locale.
set(KORVALEN_MAN_PAGES)
foreach(language en el)
    foreach(program korvalen korvalen-read korvalen-emu)
        if(language STREQUAL "en")
            set(source ${CMAKE_SOURCE_DIR}/packaging/${program}.1)
            set(folder ${CMAKE_BINARY_DIR}/packaging/man1)
            set(destination ${CMAKE_INSTALL_MANDIR}/man1)
        else()
            set(source ${CMAKE_SOURCE_DIR}/packaging/el/${program}.1)
            set(folder ${CMAKE_BINARY_DIR}/packaging/el/man1)
            set(destination ${CMAKE_INSTALL_MANDIR}/el/man1)
        endif()
        set(page ${folder}/${program}.1.gz)
        add_custom_command(OUTPUT ${page}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
            COMMAND gzip -9 -n -c ${source} > ${page}
            DEPENDS ${source}
            COMMENT "Compressing the ${language} man page of ${program}")
        install(FILES ${page} DESTINATION ${destination})
        list(APPEND KORVALEN_MAN_PAGES ${page})
    endforeach()
endforeach()
add_custom_target(korvalen-man-pages DEPENDS ${KORVALEN_MAN_PAGES})
# Made with the program they describe, so building the three programs is enough to install.
add_dependencies(korvalen-read korvalen-man-pages)

# GNUInstallDirs' DOCDIR is named after the project (Korvalen); Debian wants the package's name.
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/korvalen)
# The Greek user guide with its pictures, as the window shows it on F1.
install(FILES docs/el/odigos.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/korvalen/el)
install(DIRECTORY docs/el/images DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/korvalen/el
    FILES_MATCHING PATTERN "*.png")
install(FILES packaging/korvalen.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES packaging/korvalen.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
