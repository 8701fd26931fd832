# The sanitizer trees and the fuzzers as tests of the test build, so a plain
# `ctest` (and `make test`) builds and runs them with the other suites, the
# trees once the end-to-end journeys are over. Each tree lives beside this one
# (build-asan/, build-tsan/) and packs this tree's web build instead of
# building its own.
#   sanitize.address.build, sanitize.thread.build  configure and compile a tree
#   sanitize.address, sanitize.thread              run its suites; any report fails
#   fuzz.NAME                                      one fuzzer, FUZZ_SECONDS each
find_program(VELMO_CLANGXX clang++)
find_program(VELMO_CLANG clang)
if(NOT VELMO_CLANGXX OR NOT VELMO_CLANG)
  message(STATUS "No clang: the sanitizer trees and fuzzers are left out of the tests")
  return()
endif()

# Compilers beside the end-to-end journeys starve their live pages of frames
# until steps time out. On up to four cores, `make test` builds the trees
# early, one after the other at idle priority, in the time the journeys leave
# (scripts/early.sh); the build tests come after the journeys and wait for
# that; one after the other, each tree takes every core. On more cores the
# build tests compile the address tree on every core and the thread tree on
# half, side by side; the other C++ suites are long done by then.
set(asan_jobs ${VELMO_TEST_JOBS})
if(VELMO_TEST_JOBS GREATER 4)
  math(EXPR tsan_jobs "(${VELMO_TEST_JOBS} + 1) / 2")
else()
  set(tsan_jobs ${VELMO_TEST_JOBS})
endif()

set(runs ${PROJECT_SOURCE_DIR}/scripts/sanitize-tree.sh)
foreach(kind address thread)
  if(kind STREQUAL "address")
    set(tree ${CMAKE_BINARY_DIR}-asan)
    set(jobs ${asan_jobs})
    set(borrowed)
  else()
    set(tree ${CMAKE_BINARY_DIR}-tsan)
    set(jobs ${tsan_jobs})
    set(borrowed -DVELMO_DEVSERVER_FROM=$<TARGET_FILE:velmo-devserver>)
  endif()
  # The builds start early, beside the journeys (scripts/early.sh); their
  # tests wait for them once the journeys are over.
  add_test(NAME sanitize.${kind}.build
           COMMAND ${PROJECT_SOURCE_DIR}/scripts/early.sh take ${CMAKE_BINARY_DIR}/early sanitize.${kind}.build
                   ${CMAKE_BINARY_DIR} ${runs} build ${kind} ${PROJECT_SOURCE_DIR} ${tree} ${jobs}
                   -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE} -DCMAKE_C_COMPILER=${VELMO_CLANG}
                   -DCMAKE_CXX_COMPILER=${VELMO_CLANGXX} -DVELMO_WEB_DIST_FROM=${CMAKE_BINARY_DIR}/web-dist ${borrowed})
  add_test(NAME sanitize.${kind} COMMAND ${runs} test ${kind} ${PROJECT_SOURCE_DIR} ${tree} ${jobs})
  # The builds and runs claim one slot each though they use many: a test
  # that needs several free slots at once waits until the short suites are
  # all done, as those take every slot that frees. Their cost puts them
  # before those suites as soon as the journeys are over.
  set_tests_properties(sanitize.${kind}.build PROPERTIES
    FIXTURES_SETUP ${kind}_tree DEPENDS "${VELMO_JOURNEY_TESTS}" PROCESSORS 1 COST 100000
    TIMEOUT 2400 LABELS "sanitize;early")
  set_tests_properties(sanitize.${kind} PROPERTIES
    FIXTURES_REQUIRED ${kind}_tree PROCESSORS 1 COST 50000 TIMEOUT 1200 LABELS sanitize)
endforeach()

# Each fuzzer for FUZZ_SECONDS (30 unless the environment says otherwise),
# from its committed seeds and what earlier runs learnt.
set(asan_tree ${CMAKE_BINARY_DIR}-asan)
foreach(fuzzer range message_link callback api_path ipc_request asset_lookup semver
               devserver/routing)
  get_filename_component(name ${fuzzer} NAME)
  get_filename_component(part ${fuzzer} DIRECTORY)
  if(NOT part)
    set(part host)
  endif()
  add_test(NAME fuzz.${name}
           COMMAND ${PROJECT_SOURCE_DIR}/scripts/fuzz.sh ${asan_tree}/bin/fuzz_${name}
                   ${PROJECT_SOURCE_DIR}/${part}/fuzz/corpus/${name} ${asan_tree}/fuzz/${name})
  set_tests_properties(fuzz.${name} PROPERTIES
    FIXTURES_REQUIRED address_tree TIMEOUT 1800 LABELS fuzz)
endforeach()
