# Transfers: streamed and presigned uploads, downloads into the Downloads
# folder and reveal in the file manager.
add_library(velmo_cmd_transfer STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/commands/transfer.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/commands/transfer/chunk_channel.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/commands/transfer/desktop.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/commands/transfer/download.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/commands/transfer/progress.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/commands/transfer/reveal.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/commands/transfer/settings.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/commands/transfer/transfer_client.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/commands/transfer/upload_part.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/commands/transfer/upload_registry.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/commands/transfer/upload_stream.cpp)
target_link_libraries(velmo_cmd_transfer PUBLIC velmo_core velmo_cmd_auth CURL::libcurl
                      nlohmann_json::nlohmann_json PkgConfig::GIO)
set_property(GLOBAL APPEND PROPERTY VELMO_COMMAND_LIBS velmo_cmd_transfer)

# Tests run in a private session: their own bus (for the file manager the
# reveal tests stand up), HOME and Downloads folder.
file(GLOB VELMO_TRANSFER_TEST_SOURCES CONFIGURE_DEPENDS
     ${CMAKE_CURRENT_SOURCE_DIR}/tests/transfer/*_test.cpp)
file(GLOB VELMO_TRANSFER_TEST_HELPERS CONFIGURE_DEPENDS
     ${CMAKE_CURRENT_SOURCE_DIR}/tests/transfer/support/*.cpp)
add_library(velmo_transfer_test_support STATIC ${VELMO_TRANSFER_TEST_HELPERS})
target_include_directories(velmo_transfer_test_support PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/tests/transfer)
target_link_libraries(velmo_transfer_test_support PUBLIC velmo_cmd_transfer velmo_test_common
                      Boost::headers OpenSSL::SSL CURL::libcurl nlohmann_json::nlohmann_json
                      PkgConfig::GIO)
target_compile_definitions(velmo_transfer_test_support PUBLIC
  VELMO_TEST_CERT="${CMAKE_SOURCE_DIR}/devserver/testdata/tls/cert.pem")

add_executable(transfer_tests ${VELMO_TRANSFER_TEST_SOURCES})
target_link_libraries(transfer_tests PRIVATE velmo_transfer_test_support velmo_app GTest::gtest_main)
set_target_properties(transfer_tests PROPERTIES CROSSCOMPILING_EMULATOR
  "${CMAKE_CURRENT_SOURCE_DIR}/tests/support/with-session.sh;--no-x;--no-keyring")
gtest_discover_tests(transfer_tests TEST_PREFIX "transfer." DISCOVERY_TIMEOUT 60)
if(EXISTS ${CMAKE_SOURCE_DIR}/devserver/CMakeLists.txt)
  add_dependencies(transfer_tests velmo-devserver)
endif()
