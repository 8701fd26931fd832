# Sanitizer trees (the test build runs them as tests of its own, see
# cmake/sanitize_runs.cmake):
#   VELMO_SANITIZE=address  AddressSanitizer and UndefinedBehaviorSanitizer over
#                           every C++ suite; under clang also the fuzzers.
#   VELMO_SANITIZE=thread   ThreadSanitizer over the suites of the concurrent
#                           parts that never load GTK; only their test files
#                           are built.
# Any report stops the process at once and fails the run.
set(VELMO_SANITIZE "" CACHE STRING "Sanitizer tree: empty, address or thread")
set_property(CACHE VELMO_SANITIZE PROPERTY STRINGS "" address thread)

set(VELMO_FUZZ OFF)
if(VELMO_SANITIZE)
  # No optimisation and line tables only: every run of the tests builds
  # these trees, the coroutine-heavy sources compile about twice as fast
  # unoptimised, and a sanitizer's stack needs no more. The fuzzed parsers
  # are the exception (see velmo_fuzz_coverage): they run millions of times.
  string(TOUPPER "${CMAKE_BUILD_TYPE}" config)
  set(CMAKE_C_FLAGS_${config} "-O0 -g1")
  set(CMAKE_CXX_FLAGS_${config} "-O0 -g1")
  # A tree nobody edits compiles its libraries a few files at a time: the
  # heavy headers (asio, beast, json) are parsed once per batch, and batches
  # stay small enough that no single one holds up the whole tree.
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE 6)
endif()
if(VELMO_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # Clang 14 cannot place the function-type check's prologue data in the
    # split parts of a coroutine ("Cannot represent a difference across
    # sections"); every other check of the undefined group stays.
    add_compile_options(-fno-sanitize=function)
  endif()
  add_link_options(-fsanitize=address,undefined)
  # Coverage feedback goes only into the parsers the fuzzers drive (see
  # velmo_fuzz_coverage), so the suites run uninstrumented for it.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    set(VELMO_FUZZ ON)
  endif()
elseif(VELMO_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  # asio's reference counts release with a standalone acquire fence, which
  # ThreadSanitizer does not model: every executor freed on another thread
  # would read as a race. Its other counter is an acquire-release decrement
  # that the sanitizer does follow.
  add_compile_definitions(BOOST_ASIO_DISABLE_STD_ATOMIC)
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

# Registers a GoogleTest executable under PREFIX, one ctest test per suite:
# a suite's cases run in one process, one after the other, so a suite that
# needs a private session (a bus, a loopback of its own) starts it once, and
# a sanitizer tree starts its heavy runtime once per suite rather than once
# per case (PER_CASE keeps a test per case, for cases that must not share a
# session). The suites are listed from the executable once it is linked, so
# what runs is always what was built. In the thread tree only the suites
# named in TSAN_SUITES run, and an executable with none is not even built.
function(velmo_discover_tests target)
  cmake_parse_arguments(arg "PER_CASE" "PREFIX" "TSAN_SUITES;PROPERTIES" ${ARGN})
  # Test files keep file-local helpers under common names (kPath, get):
  # batched together they would collide, so each compiles on its own.
  set_target_properties(${target} PROPERTIES UNITY_BUILD OFF)
  # Test files compile unoptimised in every tree: the code under test lives in
  # the libraries, built as they ship, and optimising the test bodies (large
  # expansions of test and asio templates) took half of the test build's time.
  target_compile_options(${target} PRIVATE -O0)
  # Every test file parses GoogleTest, and most asio and the JSON library
  # through the headers they test: seconds each, once per target instead
  # under clang (the sanitizer trees), a third of their test files' time.
  # GCC's precompiled header of these is 250 MB and took longer to load
  # than the headers to parse.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_precompile_headers(${target} PRIVATE <gtest/gtest.h> <gmock/gmock.h>
                              <boost/asio.hpp> <nlohmann/json.hpp>)
  endif()
  set(suites)
  if(VELMO_SANITIZE STREQUAL "thread")
    if(NOT arg_TSAN_SUITES)
      set_target_properties(${target} PROPERTIES EXCLUDE_FROM_ALL ON)
      return()
    endif()
    velmo_keep_suite_sources(${target} ${arg_TSAN_SUITES})
    set(suites ${arg_TSAN_SUITES})
  endif()
  # Each suite is labelled after its prefix (host, auth, media...), so `ctest -L`
  # and the cost table (scripts/test-cost.sh) group them.
  string(REGEX REPLACE "\\.$" "" label "${arg_PREFIX}")
  set(properties LABELS ${label} ${arg_PROPERTIES})
  get_target_property(launcher ${target} CROSSCOMPILING_EMULATOR)
  if(NOT launcher)
    set(launcher "")
  endif()
  set(ctest_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DTEST_EXECUTABLE=$<TARGET_FILE:${target}>
            "-DTEST_LAUNCHER=${launcher}" -DTEST_PREFIX=${arg_PREFIX} "-DTEST_SUITES=${suites}"
            -DTEST_WORKING_DIR=${CMAKE_CURRENT_BINARY_DIR} "-DTEST_PROPERTIES=${properties}"
            -DTEST_PER_CASE=${arg_PER_CASE} -DCTEST_FILE=${ctest_file} -P ${PROJECT_SOURCE_DIR}/cmake/gtest_suites_add.cmake
    BYPRODUCTS ${ctest_file}
    VERBATIM)
  # Until the executable is built, a test that says so stands in its place.
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake)
  file(WRITE ${include_file}
    "if(EXISTS [==[${ctest_file}]==])\n"
    "  include([==[${ctest_file}]==])\n"
    "else()\n"
    "  add_test([==[${arg_PREFIX}${target}_NOT_BUILT]==] [==[${target}_NOT_BUILT]==])\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

# Drops from TARGET the test files that hold none of SUITES, so the thread
# tree compiles only what it runs.
function(velmo_keep_suite_sources target)
  list(JOIN ARGN "|" suites)
  get_target_property(sources ${target} SOURCES)
  get_target_property(dir ${target} SOURCE_DIR)
  set(kept)
  foreach(source ${sources})
    if(source MATCHES "_test\\.cpp$")
      if(NOT IS_ABSOLUTE ${source})
        set(source ${dir}/${source})
      endif()
      file(STRINGS ${source} hits REGEX "^TEST(_F|_P)?\\((${suites}),")
      if(NOT hits)
        continue()
      endif()
    endif()
    list(APPEND kept ${source})
  endforeach()
  set_property(TARGET ${target} PROPERTY SOURCES ${kept})
endfunction()

# Coverage feedback for the fuzzers, in the parser sources they drive only.
# DIR is the folder whose CMakeLists.txt builds SOURCES into its library.
function(velmo_fuzz_coverage dir)
  list(TRANSFORM ARGN PREPEND ${dir}/)
  set_source_files_properties(${ARGN} DIRECTORY ${dir} PROPERTIES
                              COMPILE_OPTIONS "-fsanitize=fuzzer-no-link;-O1"
                              SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# A libFuzzer target; the test build's fuzz.NAME runs it over the committed
# seeds in corpus/NAME beside its source.
function(velmo_add_fuzzer name)
  cmake_parse_arguments(arg "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(fuzz_${name} ${arg_SOURCES})
  target_link_libraries(fuzz_${name} PRIVATE ${arg_LIBS})
  target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer-no-link -O1)
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
endfunction()
