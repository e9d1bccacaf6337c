# What `cmake --install` puts where, and the packages CPack makes from it:
# a .deb on Linux, a .zip for each Windows host.
#
# The simulated board never stands where a real driver is looked for: on
# Linux it lives in a private directory that only the installed hostload
# reaches (through its RUNPATH), on Windows in simulated-board/, apart from
# the programs in bin/. A build against an external driver installs no
# simulated board at all.

install(TARGETS secdump hostload RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES README.md docs/boot-text-format.md docs/design.md docs/simulated-board.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

if(WIN32)
  install(FILES LICENSE DESTINATION . RENAME LICENSE.txt)
  if(DSK_DRIVER STREQUAL "simulated")
    install(TARGETS evmdsk54x RUNTIME DESTINATION simulated-board LIBRARY DESTINATION simulated-board)
    install(FILES cmake/windows/simulated-board.txt DESTINATION simulated-board RENAME README.txt)
  endif()
else()
  if(CMAKE_LIBRARY_ARCHITECTURE)
    set(DSK_PRIVATE_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE}/dsk-boot-tools)
  else()
    set(DSK_PRIVATE_LIBDIR ${CMAKE_INSTALL_LIBDIR}/dsk-boot-tools)
  endif()
  if(DSK_DRIVER STREQUAL "simulated")
    install(TARGETS evmdsk54x LIBRARY DESTINATION ${DSK_PRIVATE_LIBDIR})
    set_target_properties(hostload PROPERTIES INSTALL_RPATH "$ORIGIN/../${DSK_PRIVATE_LIBDIR}")
  else()
    set_target_properties(hostload PROPERTIES INSTALL_RPATH "${DSK_EXTERNAL_DRIVER_DIR}")
  endif()

  # Man pages with the release's version and date, gzipped as installed.
  set(man_pages "")
  foreach(page secdump.1 hostload.1)
    configure_file(docs/${page}.in ${CMAKE_BINARY_DIR}/man/${page} @ONLY)
    add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/man/${page}.gz
                       COMMAND gzip -9 -n -f -k ${page}
                       DEPENDS ${CMAKE_BINARY_DIR}/man/${page}
                       WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/man VERBATIM)
    list(APPEND man_pages ${CMAKE_BINARY_DIR}/man/${page}.gz)
  endforeach()

  # The Debian copyright file carries the licence's text, one space in.
  file(READ LICENSE licence)
  string(REGEX REPLACE "^.*\nCopyright \\(c\\) ([^\n]+)\n\n" "" licence_terms "${licence}")
  string(REGEX REPLACE "\n+$" "" licence_terms "${licence_terms}")
  string(REPLACE "\n\n" "\n.\n" licence_terms "${licence_terms}")
  string(REPLACE "\n" "\n " licence_terms "${licence_terms}")
  file(WRITE ${CMAKE_BINARY_DIR}/package/copyright
       "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
       "Upstream-Name: dsk-boot-tools\n\n"
       "Files: *\n"
       "Copyright: 2026 the DSK boot tools authors\n"
       "License: Expat\n"
       " ${licence_terms}\n")
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/package/changelog.gz
                     COMMAND ${CMAKE_COMMAND} -E copy ${DSK_CHANGELOG} changelog
                     COMMAND gzip -9 -n -f changelog
                     DEPENDS ${DSK_CHANGELOG}
                     WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/package VERBATIM)
  add_custom_target(release_documents ALL DEPENDS ${man_pages} ${CMAKE_BINARY_DIR}/package/changelog.gz)

  install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${CMAKE_BINARY_DIR}/package/copyright ${CMAKE_BINARY_DIR}/package/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

set(CPACK_PACKAGE_NAME dsk-boot-tools)
set(CPACK_PACKAGE_VENDOR "the DSK boot tools authors")
set(CPACK_PACKAGE_CONTACT "DSK boot tools authors <maintainers@users.noreply.c-seed-ad6c4f58.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "puts a program into a DSP starter kit's memory through its host port")
# Lines of at most 80 characters, as a package description has them.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
       "Host-side tools for a DSP starter kit (DSK) board attached to a PC."
       "secdump lists the sections of a COFF executable image made by the DSP's"
       "linker and writes its boot text: every loadable section as blocks of"
       "hexadecimal 16-bit words, each with its destination address and checksum."
       "hostload brings the board up through its driver library, writes every"
       "block of a boot text into the DSP's memory through the host port"
       "interface (HPI), checking each block before it is written, and starts"
       "the DSP."
       "The package carries a simulated board in a private directory, so that"
       "the tools run without a board; build hostload against the board's own"
       "driver library to drive a real one.")
set(CPACK_STRIP_FILES ON)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(windows_host win64)
  else()
    # The 32-bit programs import the driver under one calling convention.
    set(windows_host win32-${DSK_DRIVER_CALL})
  endif()
  set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-${windows_host}")
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/bin)
endif()
include(CPack)
