# What both MinGW-w64 toolchain files share: Debian's cross compilers for
# DSK_MINGW_PROCESSOR, and Wine as the emulator that runs the tests.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${DSK_MINGW_PROCESSOR})
set(triple ${DSK_MINGW_PROCESSOR}-w64-mingw32)
set(CMAKE_C_COMPILER ${triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triple}-g++-posix)
set(CMAKE_RC_COMPILER ${triple}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The programs carry their runtime, so that they run from any directory.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")

# Debian's Wine does not put its loaders on the PATH.
find_program(DSK_WINE NAMES ${DSK_WINE_LOADER} PATHS /usr/lib/wine NO_DEFAULT_PATH)
if(NOT DSK_WINE)
  find_program(DSK_WINE NAMES ${DSK_WINE_LOADER} wine)
endif()
if(DSK_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${DSK_WINE})
endif()
