# 64-bit file offsets and times on a 32-bit target (armhf, i386). Without
# them a directory read fails where the file system hands out 64-bit
# directory offsets (ext4 does, so a door looking up a file name case-blind
# fails), files past 2 GiB cannot be opened, and the clock ends in 2038.
# Every target of the including project gets both; the configure step then
# checks that off_t and time_t are 64 bits wide, so a C library without
# 64-bit time on 32-bit targets stops the build here instead of in a test.
# Also included after project() by the GoogleTest built for such a target
# (CMAKE_PROJECT_INCLUDE), so the tests and their framework agree on types.
include_guard(GLOBAL)

if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  add_compile_definitions(_FILE_OFFSET_BITS=64 _TIME_BITS=64)
  set(CMAKE_REQUIRED_DEFINITIONS -D_FILE_OFFSET_BITS=64 -D_TIME_BITS=64)
endif()
include(CheckCXXSourceCompiles)
check_cxx_source_compiles("#include <sys/types.h>
#include <ctime>
static_assert(sizeof(off_t) == 8, \"off_t\");
static_assert(sizeof(time_t) == 8, \"time_t\");
int main() { return 0; }"
                          PELNIX_HAS_64BIT_OFF_T_AND_TIME_T)
unset(CMAKE_REQUIRED_DEFINITIONS)
if(NOT PELNIX_HAS_64BIT_OFF_T_AND_TIME_T)
  message(FATAL_ERROR "off_t and time_t are not both 64 bits wide on this target, even with "
                      "-D_FILE_OFFSET_BITS=64 -D_TIME_BITS=64 (a C library older than glibc "
                      "2.34?): file offsets and dates would overflow")
endif()
