# Cross-building for 64-bit Windows with Debian's MinGW-w64; the tests run
# under 64-bit Wine.
set(DSK_MINGW_PROCESSOR x86_64)
set(DSK_WINE_LOADER wine64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
