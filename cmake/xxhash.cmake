# xxHash, used header-only (Debian's libxxhash-dev): the fingerprints by
# which each program knows that a file it read stayed the same.
#
# The one header is copied into the build tree, so that a cross build sees
# it without seeing the rest of this host's headers.
find_path(DSK_XXHASH_INCLUDE_DIR xxhash.h PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH)
if(NOT DSK_XXHASH_INCLUDE_DIR)
  message(FATAL_ERROR "xxhash.h was not found: install xxHash's header (Debian: libxxhash-dev)")
endif()
configure_file(${DSK_XXHASH_INCLUDE_DIR}/xxhash.h ${CMAKE_BINARY_DIR}/xxhash/xxhash.h COPYONLY)

add_library(xxhash_header INTERFACE)
target_include_directories(xxhash_header SYSTEM INTERFACE ${CMAKE_BINARY_DIR}/xxhash)
# Every function inlined into the file that uses it: nothing to link.
target_compile_definitions(xxhash_header INTERFACE XXH_INLINE_ALL)
