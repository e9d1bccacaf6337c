# What `cmake --install` puts where, and the packages CPack makes from it:
# a .deb on Linux, a .zip for each Windows host, both left in the build
# directory.
#
# hostload links no driver and finds the board's library when it runs; the
# simulated board never stands where it looks (cmake/driver.cmake): on Linux
# it lives in a private directory, on Windows in simulated-board/, apart from
# the programs in bin/. A run names it with HOSTLOAD_DRIVER.
#
# Both packages carry the example image and a line that runs the chain on
# it with the package alone: the zip's README.txt, and on Linux
# README.examples beside the image in the docs' examples/.

set(CPACK_PACKAGE_NAME dsk-boot-tools)
if(WIN32)
  # The zip unpacks into a folder of this name, which its README.txt names.
  math(EXPR windows_bits "${CMAKE_SIZEOF_VOID_P} * 8")
  set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-win${windows_bits}")
  # One folder for every text a Windows user reads; the man pages say so
  # too, as they are made with this.
  set(CMAKE_INSTALL_DOCDIR doc)
endif()

install(TARGETS secdump hostload RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The man pages with the release's version and date.
foreach(page secdump.1 hostload.1)
  configure_file(docs/${page}.in ${CMAKE_BINARY_DIR}/man/${page} @ONLY)
endforeach()

if(WIN32)
  # Texts for Windows, with its line ends; CONFIGURE fills in @NAME@ from here.
  function(dsk_windows_text source destination name)
    cmake_parse_arguments(text "CONFIGURE" "" "" ${ARGN})
    file(READ ${source} text)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
    if(text_CONFIGURE)
      string(CONFIGURE "${text}" text @ONLY)
    endif()
    string(REPLACE "\r\n" "\n" text "${text}")
    string(REPLACE "\n" "\r\n" text "${text}")
    file(WRITE ${CMAKE_BINARY_DIR}/package/${destination}/${name} "${text}")
    install(FILES ${CMAKE_BINARY_DIR}/package/${destination}/${name} DESTINATION ${destination})
  endfunction()
  set(DSK_PACKAGE_FOLDER ${CPACK_PACKAGE_FILE_NAME})
  set(DSK_WINDOWS_BITS ${windows_bits})
  dsk_windows_text(${PROJECT_SOURCE_DIR}/LICENSE . LICENSE.txt)
  dsk_windows_text(${PROJECT_SOURCE_DIR}/cmake/windows/README.txt . README.txt CONFIGURE)
  dsk_windows_text(${PROJECT_SOURCE_DIR}/cmake/windows/simulated-board.txt simulated-board README.txt CONFIGURE)
  foreach(document README.md docs/boot-text-format.md docs/design.md docs/simulated-board.md)
    get_filename_component(name ${document} NAME)
    dsk_windows_text(${PROJECT_SOURCE_DIR}/${document} ${CMAKE_INSTALL_DOCDIR} ${name})
  endforeach()
  install(TARGETS evmdsk54x RUNTIME DESTINATION simulated-board LIBRARY DESTINATION simulated-board)
  install(FILES examples/demo.out DESTINATION examples)

  # The man pages as plain text in CR LF, which any Windows editor shows:
  # rendered by groff when the build runs.
  find_program(DSK_GROFF groff)
  if(NOT DSK_GROFF)
    message(FATAL_ERROR "groff (Debian's groff-base) is needed to render the man pages for the Windows zip")
  endif()
  set(manual "")
  foreach(page secdump hostload)
    set(text ${CMAKE_BINARY_DIR}/package/${CMAKE_INSTALL_DOCDIR}/${page}.txt)
    add_custom_command(OUTPUT ${text}
                       COMMAND ${CMAKE_COMMAND} -DGROFF=${DSK_GROFF} -DPAGE=${CMAKE_BINARY_DIR}/man/${page}.1
                               -DTEXT=${text} -P ${PROJECT_SOURCE_DIR}/cmake/windows/man-page-text.cmake
                       DEPENDS ${CMAKE_BINARY_DIR}/man/${page}.1 ${PROJECT_SOURCE_DIR}/cmake/windows/man-page-text.cmake
                       VERBATIM)
    list(APPEND manual ${text})
  endforeach()
  add_custom_target(release_documents ALL DEPENDS ${manual})
  install(FILES ${manual} DESTINATION ${CMAKE_INSTALL_DOCDIR})
else()
  install(FILES README.md docs/boot-text-format.md docs/design.md docs/simulated-board.md
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(TARGETS evmdsk54x LIBRARY DESTINATION ${DSK_PRIVATE_LIBDIR})
  # The example image, and the line that runs the chain on it from a copy,
  # with the paths of the .deb.
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(DSK_SIMULATED_BOARD_INSTALLED
      ${CPACK_PACKAGING_INSTALL_PREFIX}/${DSK_PRIVATE_LIBDIR}/${CMAKE_SHARED_LIBRARY_PREFIX}evmdsk54x${CMAKE_SHARED_LIBRARY_SUFFIX})
  set(DSK_EXAMPLES_INSTALLED ${CPACK_PACKAGING_INSTALL_PREFIX}/${CMAKE_INSTALL_DOCDIR}/examples)
  configure_file(cmake/debian/README.examples.in ${CMAKE_BINARY_DIR}/package/README.examples @ONLY)
  install(FILES examples/demo.out ${CMAKE_BINARY_DIR}/package/README.examples
          DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

  # Man pages gzipped as installed.
  set(man_pages "")
  foreach(page secdump.1 hostload.1)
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
       "hostload loads the board's own driver library when it runs, from the"
       "file HOSTLOAD_DRIVER names or from the system's library search."
       "The package carries a simulated board in a private directory, which a"
       "run without a board names with HOSTLOAD_DRIVER.")
set(CPACK_STRIP_FILES ON)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
# The packages and CPack's staging (_CPack_Packages/) in the build
# directory, wherever cpack is run from.
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
include(CPack)
