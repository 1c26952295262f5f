# A Debian package of what `cmake --install` puts in place: the shell, the
# help viewer, their manual pages and the example items.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zelmmenu)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "ZELMMENU developers <zelmmenu@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "keyboard-and-mouse menu shell for text terminals")
set(CPACK_PACKAGE_DESCRIPTION
    "A menu shell on an 80 x 25 text screen: menu items run programs, linked items open\n documents, with a command window, a screen blanker and a help viewer.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
