# Installing Орфелик as a desktop program, and its Debian package (the target deb, cpack -G DEB).
#
#   bin/orfelik                     the launcher: prepares the home folder, starts the program
#   libexec/orfelik/orfelik         the program itself
#   share/orfelik/Nado.wav          the recording template
#   share/orfelik/demo/<name>/      the demo dictionaries, copied into new home folders
#   share/applications, share/metainfo, share/icons/hicolor   the desktop entry, AppStream, icons
#
# The build tree gets a launcher too, <build>/launcher/orfelik, that starts the
# build's program with the repository's assets; scripts/run uses it.
include(GNUInstallDirs)
include(${CMAKE_CURRENT_LIST_DIR}/Launcher.cmake)

set(ORFELIK_APP_ID org.example.orfelik)

orfelik_launcher(${PROJECT_BINARY_DIR}/launcher/orfelik
    $<TARGET_FILE:orfelik> ${PROJECT_SOURCE_DIR}/assets)

# The installed launcher finds the rest by relative paths, so the tree still
# works after `cmake --install --prefix` elsewhere or unpacked in any folder.
file(RELATIVE_PATH launcher_program ${CMAKE_INSTALL_FULL_BINDIR}
    ${CMAKE_INSTALL_FULL_LIBEXECDIR}/orfelik/orfelik)
file(RELATIVE_PATH launcher_data ${CMAKE_INSTALL_FULL_BINDIR}
    ${CMAKE_INSTALL_FULL_DATADIR}/orfelik)
orfelik_launcher(${PROJECT_BINARY_DIR}/install/orfelik ${launcher_program} ${launcher_data})

install(TARGETS orfelik RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/orfelik)
# The compilers' version notes are of no use in an installed program.
install(CODE "execute_process(COMMAND ${CMAKE_OBJCOPY} --remove-section=.comment
    \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBEXECDIR}/orfelik/orfelik
    COMMAND_ERROR_IS_FATAL ANY)")
install(PROGRAMS ${PROJECT_BINARY_DIR}/install/orfelik DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES assets/Nado.wav DESTINATION ${CMAKE_INSTALL_DATADIR}/orfelik)
install(DIRECTORY assets/demo DESTINATION ${CMAKE_INSTALL_DATADIR}/orfelik)

install(FILES data/${ORFELIK_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The metainfo and the manual pages carry the project's version.
configure_file(data/${ORFELIK_APP_ID}.metainfo.xml.in ${PROJECT_BINARY_DIR}/data/${ORFELIK_APP_ID}.metainfo.xml @ONLY)
configure_file(data/man/orfelik.1.in ${PROJECT_BINARY_DIR}/data/man/orfelik.1 @ONLY)
configure_file(data/man/orfelik.ru.1.in ${PROJECT_BINARY_DIR}/data/man/orfelik.ru.1 @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/data/${ORFELIK_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES assets/orfelik.svg RENAME ${ORFELIK_APP_ID}.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 32 48 64 128 256)
    install(FILES assets/icons/orfelik-${size}.png RENAME ${ORFELIK_APP_ID}.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES data/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES docs/guide.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY docs/screenshots DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The changelog and the manual pages, compressed as Debian wants them: gzip -9n,
# no name or time stamp inside, so the same sources give the same package.
find_program(GZIP gzip REQUIRED)
set(gzipped)
foreach(pair "${PROJECT_SOURCE_DIR}/data/changelog|changelog.gz"
        "${PROJECT_BINARY_DIR}/data/man/orfelik.1|man/en/orfelik.1.gz"
        "${PROJECT_BINARY_DIR}/data/man/orfelik.ru.1|man/ru/orfelik.1.gz")
    string(REPLACE "|" ";" pair "${pair}")
    list(GET pair 0 source)
    list(GET pair 1 target)
    set(target ${PROJECT_BINARY_DIR}/gz/${target})
    get_filename_component(folder ${target} DIRECTORY)
    add_custom_command(OUTPUT ${target}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
        COMMAND ${GZIP} -9n -c ${source} > ${target}
        DEPENDS ${source} VERBATIM)
    list(APPEND gzipped ${target})
endforeach()
add_custom_target(orfelik_gzipped ALL DEPENDS ${gzipped})
install(FILES ${PROJECT_BINARY_DIR}/gz/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PROJECT_BINARY_DIR}/gz/man/en/orfelik.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_BINARY_DIR}/gz/man/ru/orfelik.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/ru/man1)

# The Debian package. dpkg-shlibdeps (dpkg-dev) finds the libraries the binary
# links and their versions; the ones it cannot see are listed by hand: Qt loads
# its platform plugins (qt6-qpa-plugins) and the SVG icon engine (libqt6svg6)
# at run time.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orfelik)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Orfelik developers")
set(CPACK_PACKAGE_CONTACT "Orfelik developers <orfelik@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "dictation trainer for Russian spelling")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [=[Орфелик helps to learn Russian spelling by dictation. A teacher builds
dictionaries, word lists, and records each word with the microphone. A
learner takes a dictation: the program says the words in random order, the
learner types each one, wrong spellings are counted, missed words come back
until each is spelled right at the first try, and every finished dictation
is added to the results log.
.
The package comes with a demo dictionary.]=])
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Orfelik developers <orfelik@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-qpa-plugins, libqt6svg6")
# The SVG icon engine that draws About's picture: in libqt6svg6 on Debian 12,
# in a package of its own (qt6-svg-plugins) from Debian 13 on. Whichever
# package holds it here is depended on.
set(svg_plugin ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_PLUGINS}/iconengines/libqsvgicon.so)
execute_process(COMMAND dpkg-query --search ${svg_plugin}
    OUTPUT_VARIABLE svg_plugin_owner RESULT_VARIABLE svg_plugin_unowned ERROR_QUIET)
string(REGEX REPLACE "[:,].*" "" svg_plugin_owner "${svg_plugin_owner}")
if(svg_plugin_unowned)
    message(WARNING "No package holds Qt's SVG icon engine ${svg_plugin}: the package would "
        "show About without its picture where it is missing (scripts/deps installs it)")
elseif(NOT svg_plugin_owner STREQUAL "libqt6svg6")
    string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", ${svg_plugin_owner}")
endif()
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core, fonts-liberation, sound-theme-freedesktop, qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
include(CPack)

# cpack writes the package through libarchive, which cannot read the demo's
# Cyrillic file names in the C locale, a shell's without LANG. The target
# `deb` runs `cpack -G DEB` in C.UTF-8 whatever the caller's locale.
add_custom_target(deb
    COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 ${CMAKE_CPACK_COMMAND} -G DEB
    WORKING_DIRECTORY ${PROJECT_BINARY_DIR} USES_TERMINAL VERBATIM)
add_dependencies(deb orfelik orfelik_gzipped)
