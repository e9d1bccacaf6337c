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
if(NOT TARGET GTest::gtest_main)
  message(NOTICE "GoogleTest was not found: the tests are left out, the programs are built. "
                 "Debian's googletest and libgtest-dev bring it.")
  set(DSK_BUILD_TESTS OFF)
endif()
