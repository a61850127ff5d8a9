# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (posix threads,
# which Qt needs for std::thread and friends).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QUENRITH_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER   ${QUENRITH_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUENRITH_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER  ${QUENRITH_MINGW_PREFIX}-windres)
set(CMAKE_AR           ${QUENRITH_MINGW_PREFIX}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB       ${QUENRITH_MINGW_PREFIX}-gcc-ranlib-posix CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH /usr/${QUENRITH_MINGW_PREFIX})
# Programs come from the build machine; libraries, headers and CMake packages
# from the Windows side (the cross Qt is added through CMAKE_PREFIX_PATH).
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# Wine runs the test programs.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
