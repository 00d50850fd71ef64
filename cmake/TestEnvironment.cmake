# The caller's variables that would make a test program run fewer of its tests, or none, and pass
# (tools/shrinking-variables) are taken out of CTest's own environment as it reads a folder's tests:
# gtest_discover_tests then lists every test of a program, and every test runs without them.

get_filename_component(KS_SHRINKING_VARIABLES_FILE ${CMAKE_CURRENT_LIST_DIR}/../tools/shrinking-variables ABSOLUTE)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${KS_SHRINKING_VARIABLES_FILE})
file(STRINGS ${KS_SHRINKING_VARIABLES_FILE} shrinking_variables REGEX "^[A-Za-z_]")
set(KS_CLEAN_TEST_ENVIRONMENT ${CMAKE_BINARY_DIR}/CleanTestEnvironment.cmake)
set(script "# Written by cmake/TestEnvironment.cmake; CTest reads it before a folder's tests.\n")
foreach(variable IN LISTS shrinking_variables)
  string(STRIP "${variable}" variable)
  string(APPEND script "unset(ENV{${variable}})\n")
endforeach()
file(CONFIGURE OUTPUT ${KS_CLEAN_TEST_ENVIRONMENT} CONTENT "${script}" @ONLY)

# ks_clean_test_environment(): the tests of the current folder run, and are discovered, without
# those variables. Call it before gtest_discover_tests: CTest reads a folder's files in this order.
function(ks_clean_test_environment)
  get_property(files DIRECTORY PROPERTY TEST_INCLUDE_FILES)
  if(NOT KS_CLEAN_TEST_ENVIRONMENT IN_LIST files)
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${KS_CLEAN_TEST_ENVIRONMENT})
  endif()
endfunction()
