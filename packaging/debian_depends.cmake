# Read by cpack: how the Debian package's Depends are found. dpkg-shlibdeps
# reads the programs in the package and names the packages of the shared
# libraries they link, with the least version of each that has every symbol
# they use. CPack without it would quietly make a package that depends on
# nothing, so it is required here. A package for another architecture, whose
# libraries dpkg-shlibdeps cannot see, has them read from its programs by
# debian_cross_depends.cmake once they are staged.
if(CPACK_GENERATOR STREQUAL "DEB" AND CPACK_PELNIX_CROSSCOMPILING)
  if(NOT CPACK_DEBIAN_PACKAGE_ARCHITECTURE)
    message(FATAL_ERROR "cpack -G DEB for another architecture needs dpkg-architecture "
                        "(Debian's package dpkg-dev) to name the package's architecture")
  endif()
  list(APPEND CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian_cross_depends.cmake)
elseif(CPACK_GENERATOR STREQUAL "DEB")
  find_program(PELNIX_SHLIBDEPS dpkg-shlibdeps)
  if(NOT PELNIX_SHLIBDEPS)
    message(FATAL_ERROR "cpack -G DEB needs dpkg-shlibdeps (Debian's package dpkg-dev) "
                        "to find the package's dependencies")
  endif()
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
