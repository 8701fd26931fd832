# How many cores the tests may use in all (`make test` passes its JOBS).
cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)
set(VELMO_TEST_JOBS ${cores} CACHE STRING "Cores the whole test run may use")
# The end-to-end journeys, which the long processor-only checks wait for on
# a machine of many cores.
file(GLOB journeys CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/e2e/*.test.mjs)
set(VELMO_JOURNEY_TESTS)
foreach(journey ${journeys})
  get_filename_component(name ${journey} NAME_WE)
  list(APPEND VELMO_JOURNEY_TESTS e2e.${name})
endforeach()

# The program as it ships, as a test of the test build: shipped.build
# configures and compiles a tree as `make run` does (scripts/shipped-tree.sh:
# the same options, every source on its own, no test seams) beside this one,
# and the suites of host/tests/shipped run what it built. The tree is its
# own (build-shipped/, not `make run`'s build-run/): the two differ in what
# they build and where their web client comes from, and sharing one would
# have each reconfigure the other's. It compiles the program
# alone and packs this tree's web build (the same Vite build): the stand-in
# it runs against is this tree's, and its sources compile each on their own
# in the address tree.
set(VELMO_SHIPPED_TREE ${CMAKE_BINARY_DIR}-shipped)
# A processor-only check: on a machine of few cores it starts early, beside
# the journeys (scripts/early.sh), the first of that chain; elsewhere once
# they are over, as the sanitizer trees' builds.
add_test(NAME shipped.build
         COMMAND ${PROJECT_SOURCE_DIR}/scripts/early.sh take ${CMAKE_BINARY_DIR}/early shipped.build
                 ${CMAKE_BINARY_DIR} ${PROJECT_SOURCE_DIR}/scripts/shipped-tree.sh
                 ${PROJECT_SOURCE_DIR} ${VELMO_SHIPPED_TREE} ${VELMO_TEST_JOBS}
                 --beside ${CMAKE_BINARY_DIR})
set_tests_properties(shipped.build PROPERTIES
  FIXTURES_SETUP shipped_tree DEPENDS "${VELMO_JOURNEY_TESTS}" PROCESSORS 1 COST 200000
  TIMEOUT 2400 LABELS "shipped;early")

# Takes out of their batches the sources, in DIR and below, that hold code of
# the test build only (an "#ifdef VELMO_TEST_BUILD"): a batch hides a missing
# include, and the shipped tree compiles these files without that code.
function(velmo_unbatch_test_build_code dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    foreach(source ${sources})
      if(NOT source MATCHES "\\.cpp$")
        continue()
      endif()
      if(NOT IS_ABSOLUTE ${source})
        set(source ${source_dir}/${source})
      endif()
      # Generated sources (the asset table) are written at build time, so a
      # fresh checkout has none yet, and they carry no test-build code.
      get_source_file_property(generated ${source} DIRECTORY ${source_dir} GENERATED)
      if(generated OR NOT EXISTS ${source})
        continue()
      endif()
      file(STRINGS ${source} test_code REGEX "VELMO_TEST_BUILD" LIMIT_COUNT 1)
      if(test_code)
        set_source_files_properties(${source} DIRECTORY ${source_dir} PROPERTIES
                                    SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endforeach()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir ${subdirs})
    velmo_unbatch_test_build_code(${subdir})
  endforeach()
endfunction()
