# A Debian package of what `cmake --install` puts in place: the programs, their
# manual pages, the example items, the copyright file and the changelog.

# The package's maintainer is the packager's: pass -DZELM_PACKAGE_CONTACT="Name <mail>".
set(ZELM_PACKAGE_CONTACT "ZELMMENU developers <zelmmenu@localhost>"
    CACHE STRING "Maintainer of the Debian package, as \"Name <address>\"")

# The copyright file in Debian's machine-readable form, and a changelog kept
# compressed as the packaging rules ask.
configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog.in ${CMAKE_BINARY_DIR}/changelog @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/changelog.gz
  COMMAND gzip -9nc ${CMAKE_BINARY_DIR}/changelog > ${CMAKE_BINARY_DIR}/changelog.gz
  DEPENDS ${CMAKE_BINARY_DIR}/changelog VERBATIM)
add_custom_target(package_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/changelog.gz)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${CMAKE_BINARY_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zelmmenu)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${ZELM_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "keyboard-and-mouse menu shell for text terminals")
set(CPACK_PACKAGE_DESCRIPTION
    "A menu shell on an 80 x 25 text screen: menu items run programs,\nlinked items open documents, with a command window, a screen blanker\nand a help viewer. Menu files of the DOS program are read unchanged.\nDOS text programs run in the terminal on its own PC, zelmdos.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The libraries the programs link are found by dpkg-shlibdeps; DOSBox runs
# batch files and graphics programs, and is not needed for the rest.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS dosbox)
set(CPACK_STRIP_FILES ON)
include(CPack)
