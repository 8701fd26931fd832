# Sanitizer trees (`make test` builds them beside the test build):
#   VELMO_SANITIZE=address  AddressSanitizer and UndefinedBehaviorSanitizer over
#                           every C++ suite; under clang also the fuzzers.
#   VELMO_SANITIZE=thread   ThreadSanitizer over the suites of the concurrent
#                           parts that never load GTK.
# Any report stops the process at once and fails the run.
set(VELMO_SANITIZE "" CACHE STRING "Sanitizer tree: empty, address or thread")
set_property(CACHE VELMO_SANITIZE PROPERTY STRINGS "" address thread)

set(VELMO_FUZZ OFF)
if(VELMO_SANITIZE)
  # Light optimisation and line tables only: CI builds these trees from
  # scratch on every run, and a sanitizer's stack needs no more.
  string(TOUPPER "${CMAKE_BUILD_TYPE}" config)
  set(CMAKE_C_FLAGS_${config} "-O1 -g1")
  set(CMAKE_CXX_FLAGS_${config} "-O1 -g1")
endif()
if(VELMO_SANITIZE STREQUAL "address")
  set(flags -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # Coverage feedback for the fuzzers, from the code they drive.
    list(APPEND flags -fsanitize=fuzzer-no-link)
    set(VELMO_FUZZ ON)
  endif()
  add_compile_options(${flags})
  add_link_options(-fsanitize=address,undefined)
elseif(VELMO_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(VELMO_SANITIZE)
  message(FATAL_ERROR "VELMO_SANITIZE must be empty, address or thread")
endif()

# The run-time options go into the tree's own CTestTestfile, so a plain
# `ctest` there runs with them too.
if(VELMO_SANITIZE)
  set(VELMO_SANITIZE_ENV ${CMAKE_BINARY_DIR}/sanitize_env.cmake)
  # Reports of every process, the children of a test included, land in
  # sanitizer-reports/ (scripts/sanitize-test.sh fails the run on any).
  set(log log_path=${CMAKE_BINARY_DIR}/sanitizer-reports/report)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/sanitizer-reports)
  file(WRITE ${VELMO_SANITIZE_ENV}
    "set(ENV{ASAN_OPTIONS} \"detect_leaks=1:halt_on_error=1:check_initialization_order=1:strict_init_order=1:${log}\")\n"
    "set(ENV{LSAN_OPTIONS} \"suppressions=${CMAKE_SOURCE_DIR}/cmake/lsan.supp:print_suppressions=0\")\n"
    "set(ENV{UBSAN_OPTIONS} \"halt_on_error=1:print_stacktrace=1:${log}\")\n"
    "set(ENV{TSAN_OPTIONS} \"halt_on_error=1:second_deadlock_stack=1:${log}\")\n")
  set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY TEST_INCLUDE_FILES
               ${VELMO_SANITIZE_ENV})
endif()

# Registers the cases of a GoogleTest executable under PREFIX. In the thread
# tree only the suites named after TSAN_SUITES run, and an executable with
# none is not even built.
function(velmo_discover_tests target)
  cmake_parse_arguments(arg "" "PREFIX" "TSAN_SUITES;PROPERTIES" ${ARGN})
  set(extra)
  if(VELMO_SANITIZE STREQUAL "thread")
    if(NOT arg_TSAN_SUITES)
      set_target_properties(${target} PROPERTIES EXCLUDE_FROM_ALL ON)
      return()
    endif()
    list(TRANSFORM arg_TSAN_SUITES APPEND ".*")
    list(JOIN arg_TSAN_SUITES ":" filter)
    set(extra TEST_FILTER ${filter})
  endif()
  if(arg_PROPERTIES)
    list(APPEND extra PROPERTIES ${arg_PROPERTIES})
  endif()
  gtest_discover_tests(${target} TEST_PREFIX "${arg_PREFIX}" DISCOVERY_TIMEOUT 60 ${extra})
endfunction()

# A libFuzzer target with its committed seeds in corpus/NAME beside it. The
# test `fuzz.NAME` runs it for FUZZ_SECONDS (from the environment, 30 by
# default); what it learns stays in the build tree for the next run.
function(velmo_add_fuzzer name)
  cmake_parse_arguments(arg "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(fuzz_${name} ${arg_SOURCES})
  target_link_libraries(fuzz_${name} PRIVATE ${arg_LIBS})
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  add_test(NAME fuzz.${name}
           COMMAND ${PROJECT_SOURCE_DIR}/scripts/fuzz.sh $<TARGET_FILE:fuzz_${name}>
                   ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name} ${CMAKE_BINARY_DIR}/fuzz/${name})
  set_tests_properties(fuzz.${name} PROPERTIES LABELS fuzz)
endfunction()
