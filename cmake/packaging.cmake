# Two Debian packages, from the components that the install() rules name:
#   sorvane-cli  the command-line tool, its man page and completion; no Qt
#   sorvane      the Qt window, its man page, completion, desktop entry, icons
#                and AppStream description; it depends on sorvane-cli
#   cmake --build build && (cd build && cpack)
#     ->  sorvane-cli_<version>-<release>_<arch>.deb, sorvane_<version>-<release>_<arch>.deb
# A build without a window (-DSORVANE_GUI=none) makes sorvane-cli alone. Each
# installs with `apt-get install ./<file>.deb`, which fetches what it needs.
# tools/test.d/60-package.sh builds them and checks them with lintian.
set(SORVANE_DEBIAN_RELEASE 1) # the packages' own revision: <version>-<release>
set(SORVANE_PACKAGES cli)
if(TARGET sorvane)
  list(APPEND SORVANE_PACKAGES window)
endif()
if(NOT WIN32)
  add_subdirectory(${PROJECT_SOURCE_DIR}/dist ${PROJECT_BINARY_DIR}/dist)
endif()

# A file installed without one of these components would be in no package.
get_cmake_property(components COMPONENTS)
list(REMOVE_ITEM components ${SORVANE_PACKAGES})
if(components)
  string(REPLACE ";" ", " components "${components}")
  string(REPLACE ";" ", " packages "${SORVANE_PACKAGES}")
  message(FATAL_ERROR "install() rules with the component ${components}, which no package holds: "
                      "give them COMPONENT ${packages}")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sorvane)
set(CPACK_PACKAGE_VENDOR "the Sorvane contributors")
set(CPACK_PACKAGE_CONTACT "Sorvane developers <sorvane@sorvane.org>")
set(CPACK_DEB_COMPONENT_INSTALL ON)
# Named even when there is one, so that a build without a window still makes
# sorvane-cli rather than a package named after the project.
set(CPACK_COMPONENTS_ALL ${SORVANE_PACKAGES})
set(CPACK_DEBIAN_CLI_PACKAGE_NAME sorvane-cli)
set(CPACK_DEBIAN_WINDOW_PACKAGE_NAME sorvane)
# Each package's description begins with its own summary line: with no
# CPACK_PACKAGE_DESCRIPTION_SUMMARY set, CPack puts none of its own before it.
# Each further line at most 79 characters with its leading blank.
string(CONCAT about_the_mark
    "Sorvane strips the UTF-8 byte order mark (EF BB BF) from one named file\n"
    "and from every file of a directory tree that answers to a types pattern\n"
    "(default *.php). It keeps a backup copy of every file it changes, can\n"
    "write a report log and touches nothing else.\n")
string(CONCAT CPACK_DEBIAN_CLI_DESCRIPTION
    "removes the UTF-8 byte order mark from files (command-line tool)\n"
    "${about_the_mark}"
    "This package holds the command-line tool, sorvane-cli, for scripts, CI\n"
    "and servers. It needs no graphical libraries.")
string(CONCAT CPACK_DEBIAN_WINDOW_DESCRIPTION
    "removes the UTF-8 byte order mark from files (desktop window)\n"
    "${about_the_mark}"
    "This package holds the Qt window, sorvane. The command-line tool comes\n"
    "with it, in sorvane-cli.")
set(CPACK_DEBIAN_PACKAGE_RELEASE ${SORVANE_DEBIAN_RELEASE})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Whoever installs the window gets the command-line tool too, from the same
# build: the window's man page sends its readers to sorvane-cli(1).
set(CPACK_COMPONENT_WINDOW_DEPENDS cli)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
# The Qt platform plugins and Qt's own translations are loaded at run time, so
# no library names them.
set(CPACK_DEBIAN_WINDOW_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-translations-l10n")
set(CPACK_STRIP_FILES ON)
include(CPack)
