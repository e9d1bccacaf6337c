# One commit gives the same bytes wherever it is built: no source or build
# directory in the objects (they differ between two checkouts, and went into
# the binaries' build IDs), no link time in the Windows images, and every
# time stamp of the packages the changelog's moment (DSK_RELEASE_EPOCH).
#
# The build directory is mapped last, so that it wins where it lies inside
# the source directory.
add_compile_options(
  $<$<COMPILE_LANGUAGE:C,CXX,ASM>:-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.>
  $<$<COMPILE_LANGUAGE:C,CXX,ASM>:-ffile-prefix-map=${PROJECT_BINARY_DIR}=build>
  # What the assembler records of a .S file's path goes its own way.
  $<$<COMPILE_LANGUAGE:ASM>:-Wa,--debug-prefix-map,${PROJECT_SOURCE_DIR}=.>
  $<$<COMPILE_LANGUAGE:ASM>:-Wa,--debug-prefix-map,${PROJECT_BINARY_DIR}=build>)
if(WIN32)
  add_link_options(-Wl,--no-insert-timestamp)
endif()

# CPack reads this before it packs: SOURCE_DATE_EPOCH for the .deb, and a
# script that gives every staged file and directory that moment before the
# zip or the .deb takes their times.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/package/cpack-time.cmake)
file(WRITE ${CPACK_PROJECT_CONFIG_FILE} "set(ENV{SOURCE_DATE_EPOCH} ${DSK_RELEASE_EPOCH})\n")
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_BINARY_DIR}/package/staged-times.cmake)
file(WRITE ${CMAKE_BINARY_DIR}/package/staged-times.cmake
     "file(GLOB_RECURSE staged LIST_DIRECTORIES true \"\${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*\")\n"
     "execute_process(COMMAND touch -h -d @${DSK_RELEASE_EPOCH} \${staged} COMMAND_ERROR_IS_FATAL ANY)\n")
