# A Debian package of the window and the command-line tool:
#   cmake --build build && (cd build && cpack)   ->  sorvane_<version>_<arch>.deb
# It installs with `apt-get install ./sorvane_*.deb`, which fetches what it needs.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sorvane)
set(CPACK_PACKAGE_VENDOR "the Sorvane contributors")
set(CPACK_PACKAGE_CONTACT "the Sorvane contributors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "removes the UTF-8 byte order mark from the start of files")
set(CPACK_PACKAGE_DESCRIPTION
    "Sorvane strips the UTF-8 byte order mark (EF BB BF) from one named file and from every\n"
    "file of a directory tree that answers to a types pattern (default *.php). It keeps a\n"
    "backup copy of every file it changes, can write a report log and touches nothing else.\n"
    "A desktop window (sorvane) and a command-line tool (sorvane-cli).")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The Qt platform plugins are loaded at run time, so no library names them.
if(TARGET sorvane)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
endif()
set(CPACK_STRIP_FILES ON)
include(CPack)
