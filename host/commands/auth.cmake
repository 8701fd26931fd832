# Sign-in and API bridge: the token in the system's secret store, the browser
# sign-in, the session commands and the API proxy.
add_library(velmo_cmd_auth STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/commands/auth.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/commands/api.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/commands/api_client.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/commands/browser_sign_in.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/commands/credential_store.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/commands/curl_easy.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/commands/http_status_text.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/commands/service_urls.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/commands/utf8_text.cpp)
target_link_libraries(velmo_cmd_auth PUBLIC velmo_core CURL::libcurl OpenSSL::Crypto
                      Boost::headers nlohmann_json::nlohmann_json PkgConfig::GIO)
set_property(GLOBAL APPEND PROPERTY VELMO_COMMAND_LIBS velmo_cmd_auth)

# Unit tests: fake desktop, loopback peers of their own (and the stand-in when built).
file(GLOB VELMO_AUTH_TEST_SOURCES CONFIGURE_DEPENDS
     ${CMAKE_CURRENT_SOURCE_DIR}/tests/auth/*_test.cpp)
file(GLOB VELMO_AUTH_TEST_HELPERS CONFIGURE_DEPENDS
     ${CMAKE_CURRENT_SOURCE_DIR}/tests/auth/support/*.cpp)
list(FILTER VELMO_AUTH_TEST_SOURCES EXCLUDE REGEX "keyring_.*_test\\.cpp$")
add_library(velmo_auth_test_support STATIC ${VELMO_AUTH_TEST_HELPERS})
target_link_libraries(velmo_auth_test_support PUBLIC velmo_cmd_auth velmo_test_common)

add_executable(auth_tests ${VELMO_AUTH_TEST_SOURCES})
target_link_libraries(auth_tests PRIVATE velmo_auth_test_support velmo_app GTest::gtest_main)
gtest_discover_tests(auth_tests TEST_PREFIX "auth." DISCOVERY_TIMEOUT 60)

# The secret store itself, against a keyring on a private session bus.
file(GLOB VELMO_AUTH_KEYRING_SOURCES CONFIGURE_DEPENDS
     ${CMAKE_CURRENT_SOURCE_DIR}/tests/auth/keyring_*_test.cpp)
add_executable(auth_keyring_tests ${VELMO_AUTH_KEYRING_SOURCES})
target_link_libraries(auth_keyring_tests PRIVATE velmo_auth_test_support velmo_app
                      GTest::gtest_main)
set_target_properties(auth_keyring_tests PROPERTIES CROSSCOMPILING_EMULATOR
                      "${CMAKE_CURRENT_SOURCE_DIR}/tests/support/with-session.sh;--no-x")
gtest_discover_tests(auth_keyring_tests TEST_PREFIX "auth." DISCOVERY_TIMEOUT 60)

if(EXISTS ${CMAKE_SOURCE_DIR}/devserver/CMakeLists.txt)
  add_dependencies(auth_tests velmo-devserver)
  add_dependencies(auth_keyring_tests velmo-devserver)
endif()
