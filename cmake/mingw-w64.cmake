# What both MinGW-w64 toolchain files share: Debian's cross compilers for
# DSK_MINGW_PROCESSOR, and Wine as the emulator that runs the tests, with
# its prefix in the build tree (<build>/wineprefix) unless WINEPREFIX is set.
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
  # Every Wine run of the build and its tests (the tests' configure, their
  # discovery, ctest) goes through this, which keeps Wine's prefix in the
  # build tree unless the caller chose one.
  set(DSK_WINE_RUNNER ${CMAKE_BINARY_DIR}/wine-in-build-tree)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/windows/wine-in-build-tree.sh.in ${DSK_WINE_RUNNER} @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                 WORLD_EXECUTE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${DSK_WINE_RUNNER})
endif()
