# What both ARM toolchain files share: Debian's cross compilers named for
# the target's triplet (PELNIX_CROSS_TRIPLET), its root under /usr/<triplet>
# for headers, libraries and packages such as a GoogleTest built for it, and
# the build machine's own programs. Where the machine runs the target's
# programs (qemu-user, by binfmt_misc or as the emulator CTest puts before
# each test), the tests run too.
set(CMAKE_C_COMPILER ${PELNIX_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${PELNIX_CROSS_TRIPLET}-g++)
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${PELNIX_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
