# GoogleTest for the tests: the installed one on this host, or, for the
# cross builds, one built from the sources Debian installs. Without it the
# tests are left out (DSK_BUILD_TESTS is turned off for this run) and the
# programs still build.
if(WIN32)
  set(DSK_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources for builds without an installed GoogleTest")
  if(EXISTS ${DSK_GTEST_SOURCE_DIR}/CMakeLists.txt)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    add_subdirectory(${DSK_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    if(NOT TARGET GTest::gtest_main)
      add_library(GTest::gtest_main ALIAS gtest_main)
    endif()
  endif()
else()
  find_package(GTest QUIET)
endif()
# A run of ctest in a build without the tests says why there are none, and
# what brings them, just before it fails for want of a test
# (--no-tests=error).
set(dsk_ctest_custom ${CMAKE_BINARY_DIR}/CTestCustom.cmake)
if(NOT TARGET GTest::gtest_main)
  message(NOTICE "GoogleTest was not found: the tests are left out, the programs are built. "
                 "Debian's googletest and libgtest-dev bring it.")
  set(DSK_BUILD_TESTS OFF)
  string(CONCAT tests_left_out "GoogleTest was not found when this build was configured, so no test was built: "
                "install Debian's googletest and libgtest-dev (apt-get install googletest libgtest-dev), then "
                "configure, build and test again")
  file(WRITE ${dsk_ctest_custom} "set(CTEST_CUSTOM_PRE_TEST [[\"${CMAKE_COMMAND}\" -E echo \"${tests_left_out}\"]])\n")
else()
  file(REMOVE ${dsk_ctest_custom})
endif()
