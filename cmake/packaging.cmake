# A Debian package of the window and the command-line tool:
#   cmake --build build && (cd build && cpack)   ->  sorvane_<version>-<release>_<arch>.deb
# It installs with `apt-get install ./sorvane_*.deb`, which fetches what it needs.
# tools/test.d/60-package.sh builds it and checks it with lintian.
set(SORVANE_DEBIAN_RELEASE 1) # the package's own revision: <version>-<release>
if(NOT WIN32)
  add_subdirectory(${PROJECT_SOURCE_DIR}/dist ${PROJECT_BINARY_DIR}/dist)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sorvane)
set(CPACK_PACKAGE_VENDOR "the Sorvane contributors")
set(CPACK_PACKAGE_CONTACT "Sorvane developers <sorvane@sorvane.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "removes the UTF-8 byte order mark from the start of files")
# The long description, after the summary line that CPack puts first; each
# line at most 79 characters with its leading blank.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Sorvane strips the UTF-8 byte order mark (EF BB BF) from one named file\n"
    "and from every file of a directory tree that answers to a types pattern\n"
    "(default *.php). It keeps a backup copy of every file it changes, can\n"
    "write a report log and touches nothing else.\n"
    "A desktop window (sorvane) and a command-line tool (sorvane-cli).")
string(REPLACE ";" "" CPACK_DEBIAN_PACKAGE_DESCRIPTION "${CPACK_DEBIAN_PACKAGE_DESCRIPTION}")
set(CPACK_DEBIAN_PACKAGE_RELEASE ${SORVANE_DEBIAN_RELEASE})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The Qt platform plugins and Qt's own translations are loaded at run time, so
# no library names them.
if(TARGET sorvane)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-translations-l10n")
endif()
set(CPACK_STRIP_FILES ON)
include(CPack)
