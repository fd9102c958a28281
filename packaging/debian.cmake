# The licence that goes with every install, and the Debian package that
# cpack -G DEB makes from the same install rules. LICENSE at the root is the
# one copy of the licence: the package's copyright file, in Debian's
# machine-readable format, is made from it.

# The address the package and its changelog give for the people who make
# it. A board that packages its own build names itself here.
set(PELNIX_MAINTAINER "PeLNiX wall authors <maintainers@pelnix.example.org>"
    CACHE STRING "Name and mail address of the Debian package's maintainer")

# copyright: the holder from LICENSE's copyright line and its permission
# text, each line indented by one space and blank lines written as " .".
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/LICENSE)
file(READ ${CMAKE_SOURCE_DIR}/LICENSE license)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]+)" holder_line "${license}")
set(PELNIX_COPYRIGHT "${CMAKE_MATCH_1}")
string(FIND "${license}" "Permission is hereby granted" permission_start)
string(SUBSTRING "${license}" ${permission_start} -1 permission)
string(STRIP "${permission}" permission)
string(REPLACE "\n\n" "\n.\n" permission "${permission}")
string(REPLACE "\n" "\n " permission "${permission}")
set(PELNIX_LICENSE_TEXT " ${permission}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/copyright.in ${CMAKE_BINARY_DIR}/packaging/copyright @ONLY)

configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.Debian.in
               ${CMAKE_BINARY_DIR}/packaging/configured/changelog.Debian @ONLY)
pelnix_gzip(${CMAKE_BINARY_DIR}/packaging/configured/changelog.Debian
            ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz)
install(FILES ${CMAKE_BINARY_DIR}/packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The Debian changelog and lintian's overrides go into the package only.
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian_files.cmake.in
               ${CMAKE_BINARY_DIR}/packaging/debian_files.cmake @ONLY)
set(CPACK_INSTALL_SCRIPTS ${CMAKE_BINARY_DIR}/packaging/debian_files.cmake)

set(CPACK_PACKAGE_NAME pelnix)
set(CPACK_PACKAGE_VENDOR "the PeLNiX wall authors")
set(CPACK_PACKAGE_CONTACT "${PELNIX_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "one-line wall door for bulletin-board systems, with its picker")
# The lines under the summary; CPack indents them and writes the blank one
# as Debian's " .".
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [=[
A door that a bulletin-board system starts for one caller: it shows a
screen, takes one line from the caller and appends it to the wall's
entries file. The picker draws one stored entry at random into a display
file that the board shows to later callers.

Also here: a bridge that starts the door from a board's drop file, a tool
that lists the entries and removes spam while doors save, a loopback
telnet host for trying the door, and a link that shares the wall with
other boards through an echomail area and the board's own tosser, each
with a manual page, and the sysops' guide with an example door directory.]=])
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The package's architecture is the target's, which a cross build does not
# share with the build machine: dpkg-architecture names the Debian
# architecture of the compiler's target (arm64 for aarch64-linux-gnu, armhf
# for arm-linux-gnueabihf). Without it cpack takes the build machine's,
# which is right for a native build. A cross build's package reads its
# Depends from its programs with the target's objdump.
find_program(PELNIX_DPKG_ARCHITECTURE dpkg-architecture)
if(PELNIX_DPKG_ARCHITECTURE)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -dumpmachine
                  OUTPUT_VARIABLE target OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(COMMAND ${PELNIX_DPKG_ARCHITECTURE} -t${target} -qDEB_HOST_ARCH
                  OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
set(CPACK_PELNIX_CROSSCOMPILING ${CMAKE_CROSSCOMPILING})
set(CPACK_PELNIX_OBJDUMP ${CMAKE_OBJDUMP})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_STRIP_FILES ON)
# The Depends are computed when the package is made, in this one file.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/debian_depends.cmake)
include(CPack)
