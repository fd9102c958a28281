# Run by cpack once the package's files are staged, for a package built for
# another architecture than the build machine's. The target's libraries are
# then those of Debian's cross packages (libc6-arm64-cross and the like),
# which dpkg-shlibdeps does not know, so the Depends are read from the
# staged programs themselves: each library a program needs (objdump -p) is
# mapped to its Debian package, and libc6 must be at least the highest
# GLIBC_ symbol version the programs use (objdump -T). A library outside
# the C and C++ runtimes stops the packaging, as no package for it is known.
set(libc_version "")
set(packages "")
file(GLOB_RECURSE staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_DIRECTORY}/*")
foreach(file ${staged})
  file(READ "${file}" magic LIMIT 4 HEX)
  if(IS_SYMLINK "${file}" OR NOT magic STREQUAL "7f454c46")
    continue()
  endif()
  execute_process(COMMAND "${CPACK_PELNIX_OBJDUMP}" -p "${file}"
                  OUTPUT_VARIABLE headers RESULT_VARIABLE failed)
  execute_process(COMMAND "${CPACK_PELNIX_OBJDUMP}" -T "${file}"
                  OUTPUT_VARIABLE symbols RESULT_VARIABLE failed_too)
  if(failed OR failed_too)
    message(FATAL_ERROR "${CPACK_PELNIX_OBJDUMP} cannot read ${file}")
  endif()
  string(REGEX MATCHALL "NEEDED +[^\n]+" needed "${headers}")
  foreach(entry ${needed})
    string(REGEX REPLACE "NEEDED +" "" library "${entry}")
    if(library MATCHES "^(libc|libm|libpthread|libdl|librt|libutil)\\.so\\.[0-9]+$"
       OR library MATCHES "^ld-linux")
      list(APPEND packages libc6)
    elseif(library STREQUAL "libstdc++.so.6")
      list(APPEND packages libstdc++6)
    elseif(library STREQUAL "libgcc_s.so.1")
      list(APPEND packages libgcc-s1)
    else()
      message(FATAL_ERROR "${file} needs ${library}, whose Debian package is not known here")
    endif()
  endforeach()
  string(REGEX MATCHALL "GLIBC_[0-9]+(\\.[0-9]+)+" versions "${symbols}")
  foreach(version ${versions})
    string(REPLACE "GLIBC_" "" version "${version}")
    if(libc_version STREQUAL "" OR version VERSION_GREATER libc_version)
      set(libc_version "${version}")
    endif()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES packages)
list(SORT packages)
if(NOT packages)
  message(FATAL_ERROR "no program in the package needs a shared library: nothing to depend on "
                      "was found in ${CPACK_TEMPORARY_DIRECTORY}")
endif()
set(depends "")
foreach(package ${packages})
  if(package STREQUAL "libc6" AND NOT libc_version STREQUAL "")
    set(package "libc6 (>= ${libc_version})")
  endif()
  list(APPEND depends "${package}")
endforeach()
list(JOIN depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
message(STATUS "Depends, read from the programs: ${CPACK_DEBIAN_PACKAGE_DEPENDS}")
