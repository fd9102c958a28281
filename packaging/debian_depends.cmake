# Read by cpack: how the Debian package's Depends are found. dpkg-shlibdeps
# reads the programs in the package and names the packages of the shared
# libraries they link, with the least version of each that has every symbol
# they use. CPack without it would quietly make a package that depends on
# nothing, so it is required here.
if(CPACK_GENERATOR STREQUAL "DEB")
  find_program(PELNIX_SHLIBDEPS dpkg-shlibdeps)
  if(NOT PELNIX_SHLIBDEPS)
    message(FATAL_ERROR "cpack -G DEB needs dpkg-shlibdeps (Debian's package dpkg-dev) "
                        "to find the package's dependencies")
  endif()
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
