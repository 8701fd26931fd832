# Run after a GoogleTest executable is linked (see velmo_discover_tests):
# lists its cases and writes one ctest test per suite into CTEST_FILE.
#   TEST_EXECUTABLE  the executable
#   TEST_LAUNCHER    what runs it (a private session), may be empty
#   TEST_PREFIX      prefix of the test names ("transfer.")
#   TEST_SUITES      when set, only these suites are registered
#   TEST_PER_CASE    when true, one test per case instead (cases that must
#                    not share a session: each starts the single-instance
#                    program on the session's bus)
#   TEST_WORKING_DIR where the tests run
#   TEST_PROPERTIES  properties of every test, as set_tests_properties takes them
#   CTEST_FILE       the file to write
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${TEST_EXECUTABLE} --gtest_list_tests
                WORKING_DIRECTORY ${TEST_WORKING_DIR}
                RESULT_VARIABLE result OUTPUT_VARIABLE listing ERROR_VARIABLE errors
                TIMEOUT 60)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Listing the cases of ${TEST_EXECUTABLE} failed (${result}):\n${listing}\n${errors}")
endif()

# Suite lines start at the margin and end in "." (a parameterised suite
# reads "Instance/Suite."); case lines are indented.
string(REPLACE "\n" ";" lines "${listing}")
set(suites)
set(cases)
set(suite "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([A-Za-z0-9_/]+)\\.( |$)")
    set(suite ${CMAKE_MATCH_1})
    list(APPEND suites ${suite})
  elseif(line MATCHES "^  ([A-Za-z0-9_/]+)" AND suite)
    list(APPEND cases "${suite}.${CMAKE_MATCH_1}")
  endif()
endforeach()
list(REMOVE_DUPLICATES suites)
if(TEST_PER_CASE)
  set(suites ${cases})
  set(wildcard "")
else()
  set(wildcard ".*")
endif()

set(bracket_launcher)
foreach(part IN LISTS TEST_LAUNCHER)
  string(APPEND bracket_launcher " [==[${part}]==]")
endforeach()
set(script "")
foreach(suite IN LISTS suites)
  string(REGEX REPLACE "^[^/]*/" "" bare "${suite}")
  string(REGEX REPLACE "\\..*" "" bare "${bare}")
  if(TEST_SUITES AND NOT bare IN_LIST TEST_SUITES)
    continue()
  endif()
  string(REPLACE "/" "." name "${TEST_PREFIX}${suite}")
  string(APPEND script
    "add_test([==[${name}]==]${bracket_launcher} [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${suite}${wildcard}]==])\n"
    "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${TEST_WORKING_DIR}]==] ${TEST_PROPERTIES})\n")
endforeach()
file(WRITE ${CTEST_FILE} "${script}")
