# Self-update: the release feed's manifest and change log, and installing a
# signed package over the program, then starting it again in place. The file
# and process work lives in the Linux backend behind platform/ interfaces.
add_library(velmo_cmd_updates STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/commands/updates/feed_client.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/commands/updates/feed_json.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/commands/updates/install.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/commands/updates/manifest.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/commands/updates/minisign.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/commands/updates/package.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/commands/updates/release_log.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/commands/updates/settings.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/commands/updates/update_commands.cpp)
target_sources(velmo_platform_linux PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/linux/program_image.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/linux/staged_files.cpp)
find_package(ZLIB REQUIRED)
target_link_libraries(velmo_cmd_updates PUBLIC velmo_core velmo_cmd_auth velmo_platform_linux
                      CURL::libcurl PkgConfig::SODIUM ZLIB::ZLIB nlohmann_json::nlohmann_json)
set_property(GLOBAL APPEND PROPERTY VELMO_COMMAND_LIBS velmo_cmd_updates)

# Tests against the stand-in, each in a private session of its own (the
# stand-in on a free port of its own loopback).
file(GLOB VELMO_UPDATES_TEST_SOURCES CONFIGURE_DEPENDS
     ${CMAKE_CURRENT_SOURCE_DIR}/tests/updates/*_test.cpp)
file(GLOB VELMO_UPDATES_TEST_HELPERS CONFIGURE_DEPENDS
     ${CMAKE_CURRENT_SOURCE_DIR}/tests/updates/support/*.cpp)
add_library(velmo_updates_test_support STATIC ${VELMO_UPDATES_TEST_HELPERS})
target_include_directories(velmo_updates_test_support PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/tests/updates)
target_link_libraries(velmo_updates_test_support PUBLIC velmo_cmd_updates velmo_transfer_test_support
                      PkgConfig::SODIUM ZLIB::ZLIB)
target_compile_definitions(velmo_updates_test_support PUBLIC
  VELMO_RELEASE_KEY_FILE="${CMAKE_SOURCE_DIR}/devserver/testdata/release-signing.json")

add_executable(updates_tests ${VELMO_UPDATES_TEST_SOURCES})
target_link_libraries(updates_tests PRIVATE velmo_updates_test_support velmo_app GTest::gtest_main)
set_target_properties(updates_tests PROPERTIES CROSSCOMPILING_EMULATOR
  "${CMAKE_CURRENT_SOURCE_DIR}/tests/support/with-session.sh;--no-x;--no-keyring")
gtest_discover_tests(updates_tests TEST_PREFIX "updates." DISCOVERY_TIMEOUT 60)
if(EXISTS ${CMAKE_SOURCE_DIR}/devserver/CMakeLists.txt)
  add_dependencies(updates_tests velmo-devserver)
endif()
