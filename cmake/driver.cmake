# How hostload reaches the board's driver library: it links none, and finds
# and loads one when it runs (HOSTLOAD_DRIVER, then the places that
# `hostload --help` lists). What a build still decides:
#
#   DSK_DRIVER_LIBRARY  Linux only, optional: a driver library that hostload
#                       loads when HOSTLOAD_DRIVER is not set, under any file
#                       name; checked here (a shared library of this host's
#                       word size that exports the nine functions)
#
# The simulated board is built in <build>/simulated-board/, never beside the
# programs in bin/, and only a run that names it (the tests do) loads it.
# Sets DSK_SIMULATED_BOARD_DIR, DSK_PRIVATE_LIBDIR (where a Linux install
# keeps the simulated board), DSK_DRIVER_THUNK (32-bit Windows) and
# DSK_DRIVER_EXPORT (the host's export attribute, for the libraries built
# to stand in for a driver).

# Options of the builds that linked hostload against a driver.
foreach(gone DSK_DRIVER DSK_DRIVER_CALL)
  if(DEFINED ${gone} OR DEFINED CACHE{${gone}})
    if(gone STREQUAL "DSK_DRIVER")
      set(why "hostload links no driver: it finds and loads the board's library when it runs (see hostload --help)")
    else()
      set(why "the 32-bit hostload.exe calls cdecl and stdcall drivers alike")
    endif()
    message(NOTICE "${gone} is no longer needed and is ignored: ${why}.")
    unset(${gone} CACHE)
    unset(${gone})
  endif()
endforeach()

# The nine functions a driver library must export, for the check below.
# Listed here, not read out of a program's sources: hostload and the
# simulated board each keep their own list, and the build parses no C++.
set(DSK_DRIVER_FUNCTIONS evmdsk54x_open evmdsk54x_hpi_open evmdsk54x_reset_dsp evmdsk54x_unreset_dsp
    evmdsk54x_flash_access evmdsk54x_hpi_write evmdsk54x_hpi_write_single evmdsk54x_hpi_close evmdsk54x_close)

# The host's attribute that exports a function from a shared library, for
# the simulated board's builds and the stand-in drivers of the tests.
if(WIN32)
  set(DSK_DRIVER_EXPORT "__declspec(dllexport)")
else()
  set(DSK_DRIVER_EXPORT "__attribute__((visibility(\"default\")))")
endif()

set(DSK_DRIVER_LIBRARY "" CACHE FILEPATH
    "Linux: the board's driver library that hostload loads when HOSTLOAD_DRIVER is not set (optional)")
if(DSK_DRIVER_LIBRARY AND WIN32)
  message(FATAL_ERROR "DSK_DRIVER_LIBRARY is for Linux builds: a path of this machine means nothing on the PC "
                      "that runs hostload.exe. Put the board's evmdsk54x.dll beside hostload.exe there, or name "
                      "it with HOSTLOAD_DRIVER.")
elseif(DSK_DRIVER_LIBRARY)
  set(library "${DSK_DRIVER_LIBRARY}")
  if(NOT IS_ABSOLUTE "${library}")
    message(FATAL_ERROR "DSK_DRIVER_LIBRARY is \"${library}\": give the library's absolute path")
  elseif(NOT EXISTS "${library}" OR IS_DIRECTORY "${library}")
    message(FATAL_ERROR "DSK_DRIVER_LIBRARY is \"${library}\": no such file")
  endif()
  if(NOT CMAKE_READELF)
    find_program(CMAKE_READELF readelf)
  endif()
  execute_process(COMMAND ${CMAKE_READELF} -h "${library}" OUTPUT_VARIABLE header ERROR_QUIET
                  RESULT_VARIABLE failed)
  math(EXPR host_bits "${CMAKE_SIZEOF_VOID_P} * 8")
  if(failed OR NOT header MATCHES "Type: +DYN ")
    message(FATAL_ERROR "DSK_DRIVER_LIBRARY: ${library} is not a shared library (read with ${CMAKE_READELF} -h)")
  elseif(NOT header MATCHES "Class: +ELF${host_bits}\n")
    string(REGEX MATCH "Class: +ELF[0-9]+" class "${header}")
    message(FATAL_ERROR "DSK_DRIVER_LIBRARY: ${library} is not a ${host_bits}-bit library (${class}); "
                        "hostload here is ${host_bits}-bit")
  endif()
  execute_process(COMMAND ${CMAKE_READELF} --dyn-syms -W "${library}" OUTPUT_VARIABLE symbols)
  set(missing "")
  foreach(function IN LISTS DSK_DRIVER_FUNCTIONS)
    # A defined function: a section index, not UND, before its name.
    if(NOT symbols MATCHES " FUNC +[A-Z]+ +[A-Z]+ +[0-9]+ ${function}(@[^\n]*)?\n")
      list(APPEND missing ${function})
    endif()
  endforeach()
  if(missing)
    list(JOIN missing ", " missing)
    message(FATAL_ERROR "DSK_DRIVER_LIBRARY: ${library} does not export ${missing}")
  endif()
  message(STATUS "hostload loads ${library} when HOSTLOAD_DRIVER is not set")
endif()

set(DSK_SIMULATED_BOARD_DIR ${CMAKE_BINARY_DIR}/simulated-board)
if(CMAKE_LIBRARY_ARCHITECTURE)
  set(DSK_PRIVATE_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE}/dsk-boot-tools)
else()
  set(DSK_PRIVATE_LIBDIR ${CMAKE_INSTALL_LIBDIR}/dsk-boot-tools)
endif()

# An older build kept the simulated board beside the programs, where
# Windows looks for the driver first: never leave it there.
foreach(stale bin/evmdsk54x.dll bin/libevmdsk54x.so lib/libevmdsk54x.dll.a)
  if(EXISTS ${CMAKE_BINARY_DIR}/${stale})
    file(REMOVE ${CMAKE_BINARY_DIR}/${stale})
    message(STATUS "Removed ${stale}, the simulated board where an older build put it")
  endif()
endforeach()

# 32-bit Windows calls the driver through an assembly thunk.
set(DSK_DRIVER_THUNK OFF)
if(WIN32 AND CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(DSK_DRIVER_THUNK ON)
  enable_language(ASM)
endif()
