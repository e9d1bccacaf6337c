# Cross-building for 32-bit Windows with Debian's MinGW-w64
# (g++-mingw-w64-i686); the tests run under 32-bit Wine (wine32:i386).
set(DSK_MINGW_PROCESSOR i686)
set(DSK_WINE_LOADER wine)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
