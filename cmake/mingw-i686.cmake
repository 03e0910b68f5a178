# Cross build of the 32-bit Windows module with Debian's mingw-w64 of the Win32 thread model: the
# module starts no threads, and the posix model's runtime would link a thread library (with its
# thread, event and wait functions) into it all the same.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(TOOLCHAIN_PREFIX i686-w64-mingw32)
set(CMAKE_C_COMPILER ${TOOLCHAIN_PREFIX}-gcc-win32)
set(CMAKE_CXX_COMPILER ${TOOLCHAIN_PREFIX}-g++-win32)
set(CMAKE_RC_COMPILER ${TOOLCHAIN_PREFIX}-windres)
# Libraries built for this target by scripts/setup (libjpeg-turbo) live beside the system's own.
get_filename_component(TARVOLA_DEPS_PREFIX "${CMAKE_CURRENT_LIST_DIR}/../build/deps/${TOOLCHAIN_PREFIX}" ABSOLUTE)
set(CMAKE_FIND_ROOT_PATH /usr/${TOOLCHAIN_PREFIX} ${TARVOLA_DEPS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
