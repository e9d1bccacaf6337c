# Which driver library hostload is linked against, and how it is called.
#
#   DSK_DRIVER          simulated (the default): the project's simulated board;
#                       external: the board's own driver, DSK_DRIVER_LIBRARY
#   DSK_DRIVER_LIBRARY  with external: on Linux the driver's shared library; on
#                       Windows its DLL (an import library is made for it, bound
#                       to the names the DLL exports), or an import library
#   DSK_DRIVER_CALL     cdecl (the default) or stdcall: the calling convention
#                       of the nine functions; on 64-bit hosts both are one
#
# The simulated board is built with the same convention whichever driver
# hostload uses, and the tests always run against it: with external, a test
# copy of hostload linked against the simulated board is built in
# simulated-board/, while the hostload that is installed uses the real driver.
#
# Sets DSK_HOSTLOAD_DRIVER (what hostload links), DSK_SIMULATED_DRIVER (what
# the test copy links) and DSK_SIMULATED_BOARD_DIR (where the simulated board
# and any test copy of hostload are built).

set(DSK_DRIVER simulated CACHE STRING "Driver library for hostload: simulated or external")
set_property(CACHE DSK_DRIVER PROPERTY STRINGS simulated external)
set(DSK_DRIVER_LIBRARY "" CACHE FILEPATH
    "With DSK_DRIVER=external: the board's driver library (Linux: its shared library; Windows: its DLL or an import library)")
set(DSK_DRIVER_CALL cdecl CACHE STRING "Calling convention of the driver's nine functions: cdecl or stdcall")
set_property(CACHE DSK_DRIVER_CALL PROPERTY STRINGS cdecl stdcall)

if(NOT DSK_DRIVER MATCHES "^(simulated|external)$")
  message(FATAL_ERROR "DSK_DRIVER is \"${DSK_DRIVER}\": it must be simulated or external")
endif()
if(NOT DSK_DRIVER_CALL MATCHES "^(cdecl|stdcall)$")
  message(FATAL_ERROR "DSK_DRIVER_CALL is \"${DSK_DRIVER_CALL}\": it must be cdecl or stdcall")
endif()
if(DSK_DRIVER STREQUAL "external")
  if(NOT DSK_DRIVER_LIBRARY)
    message(FATAL_ERROR "DSK_DRIVER=external needs DSK_DRIVER_LIBRARY, the path of the board's driver library")
  endif()
  if(NOT EXISTS "${DSK_DRIVER_LIBRARY}" OR IS_DIRECTORY "${DSK_DRIVER_LIBRARY}")
    message(FATAL_ERROR "DSK_DRIVER_LIBRARY is \"${DSK_DRIVER_LIBRARY}\": no such file")
  endif()
elseif(DSK_DRIVER_LIBRARY)
  message(WARNING "DSK_DRIVER_LIBRARY is not used with DSK_DRIVER=simulated; "
                  "add -DDSK_DRIVER=external to link hostload against it")
endif()

# Only 32-bit x86 has two conventions; the header picks it from this define.
set(DSK_32_BIT_STDCALL OFF)
if(DSK_DRIVER_CALL STREQUAL "stdcall" AND CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(DSK_32_BIT_STDCALL ON)
endif()

# The driver's header, with the convention it is built with.
add_library(evmdsk54x_header INTERFACE)
target_include_directories(evmdsk54x_header INTERFACE ${PROJECT_SOURCE_DIR}/loader)
if(DSK_DRIVER_CALL STREQUAL "stdcall")
  target_compile_definitions(evmdsk54x_header INTERFACE EVMDSK54X_STDCALL)
endif()

# The nine functions, each with the bytes of arguments that a 32-bit stdcall
# name carries (every argument takes four). A wrong count cannot pass: the
# import library would then not match what the header makes hostload call.
set(DSK_DRIVER_FUNCTIONS
    evmdsk54x_open:16 evmdsk54x_hpi_open:4 evmdsk54x_reset_dsp:8 evmdsk54x_unreset_dsp:8
    evmdsk54x_flash_access:8 evmdsk54x_hpi_write:24 evmdsk54x_hpi_write_single:20
    evmdsk54x_hpi_close:4 evmdsk54x_close:4)

# A Windows import library for a DLL named `dll_name`, made with dlltool from
# a .def file that binds each function, as hostload's code names it, to the
# name in `export_names` (one for each of DSK_DRIVER_FUNCTIONS, in order).
function(dsk_import_library target dll_name export_names)
  set(def "LIBRARY \"${dll_name}\"\nEXPORTS\n")
  foreach(entry export IN ZIP_LISTS DSK_DRIVER_FUNCTIONS export_names)
    string(REPLACE ":" ";" entry "${entry}")
    list(GET entry 0 function)
    list(GET entry 1 argument_bytes)
    set(symbol ${function})
    if(DSK_32_BIT_STDCALL)
      set(symbol ${function}@${argument_bytes})
    endif()
    string(APPEND def "${symbol} == ${export}\n")
  endforeach()
  set(dir ${CMAKE_BINARY_DIR}/import/${target})
  file(WRITE ${dir}/${target}.def "${def}")
  execute_process(COMMAND ${CMAKE_DLLTOOL} -d ${dir}/${target}.def -l ${dir}/lib${target}.dll.a
                  RESULT_VARIABLE failed ERROR_VARIABLE errors)
  if(failed)
    message(FATAL_ERROR "dlltool cannot make the import library for ${dll_name}: ${errors}")
  endif()
  add_library(${target} SHARED IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES IMPORTED_IMPLIB ${dir}/lib${target}.dll.a)
endfunction()

# The names a DLL exports for the nine functions: plain, or decorated for
# stdcall ("name@16", or "_name@16" as some compilers write them). Stops
# with a message when a function is missing or its decoration contradicts
# DSK_DRIVER_CALL.
function(dsk_dll_exports dll result)
  execute_process(COMMAND ${CMAKE_OBJDUMP} -p ${dll} OUTPUT_VARIABLE dump RESULT_VARIABLE failed)
  if(failed OR NOT dump MATCHES "\\[Ordinal/Name Pointer\\] Table")
    message(FATAL_ERROR "${dll} is not a DLL with an export table (read with ${CMAKE_OBJDUMP} -p)")
  endif()
  string(REGEX MATCHALL "\n\t\\[ *[0-9]+\\] [^\n]+" lines "${dump}")
  set(names "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^\n\t\\[ *[0-9]+\\] " "" name "${line}")
    list(APPEND names "${name}")
  endforeach()
  set(exports "")
  foreach(entry IN LISTS DSK_DRIVER_FUNCTIONS)
    string(REPLACE ":" ";" entry "${entry}")
    list(GET entry 0 function)
    list(GET entry 1 argument_bytes)
    set(found "")
    foreach(name IN LISTS names)
      if(name STREQUAL function OR name STREQUAL _${function})
        set(found ${name}) # a plain name serves either convention
        break()
      elseif(name MATCHES "^_?${function}@([0-9]+)$")
        if(NOT DSK_DRIVER_CALL STREQUAL "stdcall")
          message(FATAL_ERROR "${dll} exports ${name}, a stdcall name; configure with -DDSK_DRIVER_CALL=stdcall")
        elseif(NOT CMAKE_MATCH_1 EQUAL argument_bytes)
          message(FATAL_ERROR "${dll} exports ${name}, which takes ${CMAKE_MATCH_1} bytes of arguments; "
                              "the ${function} that hostload calls takes ${argument_bytes}")
        endif()
        set(found ${name})
      endif()
    endforeach()
    if(NOT found)
      message(FATAL_ERROR "${dll} does not export ${function}; it exports: ${names}")
    endif()
    list(APPEND exports ${found})
  endforeach()
  set(${result} "${exports}" PARENT_SCOPE)
endfunction()

# Fails the configuration unless a program calling the nine functions links
# against `target`.
function(dsk_check_driver_links target)
  set(definitions "")
  if(DSK_DRIVER_CALL STREQUAL "stdcall")
    set(definitions -DEVMDSK54X_STDCALL)
  endif()
  try_compile(links ${CMAKE_BINARY_DIR}/driver-link-check
              SOURCES ${PROJECT_SOURCE_DIR}/cmake/driver_link_check.cpp
              LINK_LIBRARIES ${target}
              CMAKE_FLAGS "-DINCLUDE_DIRECTORIES=${PROJECT_SOURCE_DIR}/loader"
              COMPILE_DEFINITIONS ${definitions}
              OUTPUT_VARIABLE output)
  if(NOT links)
    message(FATAL_ERROR "The nine driver functions do not link against ${DSK_DRIVER_LIBRARY} "
                        "with DSK_DRIVER_CALL=${DSK_DRIVER_CALL}:\n${output}")
  endif()
endfunction()

set(DSK_SIMULATED_BOARD_DIR ${CMAKE_BINARY_DIR}/bin)
if(DSK_DRIVER STREQUAL "external")
  # Away from bin/, so that nothing there can load the simulated board.
  set(DSK_SIMULATED_BOARD_DIR ${CMAKE_BINARY_DIR}/simulated-board)
endif()

# The simulated board's library itself is defined in board/; on Windows
# hostload links it through an import library of its plain names.
if(WIN32)
  set(plain_names "")
  foreach(entry IN LISTS DSK_DRIVER_FUNCTIONS)
    string(REGEX REPLACE ":.*" "" function "${entry}")
    list(APPEND plain_names ${function})
  endforeach()
  dsk_import_library(evmdsk54x_simulated_import evmdsk54x.dll "${plain_names}")
  set(DSK_SIMULATED_DRIVER evmdsk54x_simulated_import)
else()
  set(DSK_SIMULATED_DRIVER evmdsk54x)
endif()

if(DSK_DRIVER STREQUAL "simulated")
  set(DSK_HOSTLOAD_DRIVER ${DSK_SIMULATED_DRIVER})
elseif(WIN32 AND DSK_DRIVER_LIBRARY MATCHES "\\.[dD][lL][lL]$")
  dsk_dll_exports(${DSK_DRIVER_LIBRARY} driver_exports)
  get_filename_component(dll_name ${DSK_DRIVER_LIBRARY} NAME)
  dsk_import_library(evmdsk54x_external ${dll_name} "${driver_exports}")
  set(DSK_HOSTLOAD_DRIVER evmdsk54x_external)
  dsk_check_driver_links(evmdsk54x_external)
elseif(WIN32)
  add_library(evmdsk54x_external SHARED IMPORTED GLOBAL)
  set_target_properties(evmdsk54x_external PROPERTIES IMPORTED_IMPLIB ${DSK_DRIVER_LIBRARY})
  set(DSK_HOSTLOAD_DRIVER evmdsk54x_external)
  dsk_check_driver_links(evmdsk54x_external)
else()
  add_library(evmdsk54x_external SHARED IMPORTED GLOBAL)
  set_target_properties(evmdsk54x_external PROPERTIES IMPORTED_LOCATION ${DSK_DRIVER_LIBRARY})
  # A library without a soname would be recorded by its full path; linked by
  # name, it is found through hostload's RUNPATH like any other.
  execute_process(COMMAND ${CMAKE_OBJDUMP} -p ${DSK_DRIVER_LIBRARY} OUTPUT_VARIABLE dump)
  if(NOT dump MATCHES "SONAME")
    set_target_properties(evmdsk54x_external PROPERTIES IMPORTED_NO_SONAME TRUE)
  endif()
  set(DSK_HOSTLOAD_DRIVER evmdsk54x_external)
  dsk_check_driver_links(evmdsk54x_external)
  get_filename_component(DSK_EXTERNAL_DRIVER_DIR ${DSK_DRIVER_LIBRARY} DIRECTORY)
endif()
message(STATUS "hostload is linked against ${DSK_HOSTLOAD_DRIVER} (${DSK_DRIVER_CALL})")
