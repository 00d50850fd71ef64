# KS_SANITIZE: AddressSanitizer + UndefinedBehaviorSanitizer. KS_TSAN: ThreadSanitizer. KS_FUZZ
# (clang only): the libFuzzer targets, with every object instrumented for the fuzzer's coverage and
# both sanitizers stopping at the first report.
option(KS_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(KS_TSAN "Build with ThreadSanitizer" OFF)
option(KS_FUZZ "Build the libFuzzer targets (clang only)" OFF)

if((KS_SANITIZE AND KS_TSAN) OR (KS_FUZZ AND (KS_SANITIZE OR KS_TSAN)))
  message(FATAL_ERROR "KS_SANITIZE, KS_TSAN and KS_FUZZ cannot be combined")
endif()

if(KS_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "KS_FUZZ needs clang (CC=clang CXX=clang++)")
  endif()
  set(KS_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_compile_options(-fsanitize=fuzzer-no-link)
elseif(KS_SANITIZE)
  set(KS_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
elseif(KS_TSAN)
  set(KS_SANITIZER_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
endif()

if(KS_SANITIZER_FLAGS)
  # Sanitizer builds hunt faults, not speed: -O1 keeps them quick to build and still fast to run.
  add_compile_options(${KS_SANITIZER_FLAGS} -O1)
  add_link_options(${KS_SANITIZER_FLAGS})
endif()

# Environment every test runs with; the sanitizer options matter only in sanitizer builds.
set(KS_TEST_ENVIRONMENT
  "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1"
  "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
  "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tools/lsan.supp"
  "TSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tools/tsan.supp:second_deadlock_stack=1")
