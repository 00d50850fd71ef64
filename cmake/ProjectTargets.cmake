# Helpers that give every target of the project the same shape.

include(${CMAKE_CURRENT_LIST_DIR}/TestEnvironment.cmake)

# ks_platform_library(<name> [SOURCES ...]): a platform layer, a shared library that exports all
# of its own names (the deliverables hide theirs behind version scripts).
function(ks_platform_library name)
  cmake_parse_arguments(arg "" "" "SOURCES" ${ARGN})
  add_library(${name} SHARED ${arg_SOURCES})
  set_target_properties(${name} PROPERTIES
    CXX_VISIBILITY_PRESET default
    C_VISIBILITY_PRESET default
    VISIBILITY_INLINES_HIDDEN OFF)
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/platform)
endfunction()

# ks_deliverable_library(<name> VERSION_SCRIPT <file> [SOURCES ...]): one of the shipped libraries;
# it exports exactly the names of its version script.
function(ks_deliverable_library name)
  cmake_parse_arguments(arg "" "VERSION_SCRIPT" "SOURCES" ${ARGN})
  add_library(${name} SHARED ${arg_SOURCES})
  target_link_options(${name} PRIVATE "-Wl,--version-script=${arg_VERSION_SCRIPT}")
  if(NOT KS_SANITIZER_FLAGS)
    target_link_options(${name} PRIVATE "-Wl,--no-undefined")
  endif()
  set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${arg_VERSION_SCRIPT})
endfunction()

# ks_gtest(<name> [QT_MAIN] LABELS <label>... SOURCES ... [LIBS ...]): a GoogleTest program whose
# tests CTest discovers when it runs them. The test command runs CTest under a virtual X server;
# tests labelled x11 draw on it, all others stay offscreen, also when the program is started by hand
# (shared/testing/TestPlatform.cpp). QT_MAIN: the program's main makes one QApplication on that
# platform for the whole run (shared/testing/QtTestMain.cpp).
function(ks_gtest name)
  cmake_parse_arguments(arg "QT_MAIN" "" "LABELS;SOURCES;LIBS" ${ARGN})
  if("x11" IN_LIST arg_LABELS)
    set(platform xcb)
  else()
    set(platform offscreen)
  endif()
  add_executable(${name} ${arg_SOURCES} $<TARGET_OBJECTS:ks_test_platform_${platform}>)
  # The flags of ks_test_headers, whose precompiled header is used only where they match.
  target_compile_options(${name} PRIVATE -fPIC ${KS_TEST_OPTIMIZATION})
  target_precompile_headers(${name} REUSE_FROM ks_test_headers)
  target_link_libraries(${name} PRIVATE ${arg_LIBS} ks_testing GTest::gtest GTest::gmock Threads::Threads)
  if(arg_QT_MAIN)
    target_sources(${name} PRIVATE $<TARGET_OBJECTS:ks_qt_test_main>)
    target_link_libraries(${name} PRIVATE Qt5::Widgets)
  else()
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  set(environment ${KS_TEST_ENVIRONMENT} "KS_BUILD_DIR=${CMAKE_BINARY_DIR}" "QT_QPA_PLATFORM=${platform}")
  if(platform STREQUAL "xcb")
    # libxkbcommon-x11 hands strndup key names that are not NUL-terminated, which strndup allows
    # and ASan's strict string checks report as an overflow when Qt connects to the X server.
    list(TRANSFORM environment REPLACE "strict_string_checks=1" "strict_string_checks=0")
  endif()
  ks_clean_test_environment()
  # NO_PRETTY_VALUES: a test's CTest name is its GoogleTest name, without the printed value of its
  # parameter (which may be raw bytes that change from one discovery to the next).
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    TEST_LIST ${name}_TESTS
    NO_PRETTY_VALUES
    PROPERTIES TIMEOUT 300)
  # gtest_discover_tests hands list-valued properties on item by item, which keeps only the first
  # label and the first variable; this file runs after discovery and sets the whole lists.
  # Tests that draw on the X server take turns: one screen, one pointer, one keyboard focus.
  set(lock "")
  if("x11" IN_LIST arg_LABELS)
    set(lock "    RESOURCE_LOCK x11\n")
  endif()
  set(properties_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake)
  file(WRITE ${properties_file}
    "if(${name}_TESTS)\n"
    "  set_tests_properties(\${${name}_TESTS} PROPERTIES\n"
    "    LABELS [==[${arg_LABELS}]==]\n"
    "${lock}"
    "    ENVIRONMENT [==[${environment}]==])\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${properties_file})
endfunction()

# ks_fuzz_target(<name> HARNESS <file> CORPUS <folder> LABELS <label>... LIBS ...): a fuzz harness
# (LLVMFuzzerTestOneInput over one input). Every build makes <name>_fuzz_replay, which the test
# <name>_fuzz_corpus runs over the committed corpus; a clang build with KS_FUZZ also makes the
# libFuzzer target <name>_fuzzer that grows the corpus (tools/fuzz).
function(ks_fuzz_target name)
  cmake_parse_arguments(arg "" "HARNESS;CORPUS" "LABELS;LIBS" ${ARGN})
  get_filename_component(corpus ${arg_CORPUS} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  add_executable(${name}_fuzz_replay ${arg_HARNESS} ${PROJECT_SOURCE_DIR}/shared/testing/FuzzReplayMain.cpp)
  target_link_libraries(${name}_fuzz_replay PRIVATE ${arg_LIBS})
  ks_clean_test_environment()
  add_test(NAME ${name}_fuzz_corpus COMMAND ${name}_fuzz_replay ${corpus})
  set_tests_properties(${name}_fuzz_corpus PROPERTIES LABELS "${arg_LABELS}" ENVIRONMENT "${KS_TEST_ENVIRONMENT}")
  if(KS_FUZZ)
    add_executable(${name}_fuzzer ${arg_HARNESS})
    target_link_options(${name}_fuzzer PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${name}_fuzzer PRIVATE ${arg_LIBS})
  endif()
endfunction()
