# Media: the "bvfile" scheme, the in-memory chunk store and the disk cache.
add_library(velmo_cmd_media STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/commands/media.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/commands/media_cache.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/commands/media_chunks.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/commands/media_client.cpp)
target_link_libraries(velmo_cmd_media PUBLIC velmo_core velmo_cmd_auth CURL::libcurl
                      OpenSSL::Crypto Boost::headers)
set_property(GLOBAL APPEND PROPERTY VELMO_COMMAND_LIBS velmo_cmd_media)

# Unit and loopback tests; the service stand-in when it is part of the build.
file(GLOB VELMO_MEDIA_TEST_SOURCES CONFIGURE_DEPENDS
     ${CMAKE_CURRENT_SOURCE_DIR}/tests/media/*_test.cpp)
file(GLOB VELMO_MEDIA_TEST_HELPERS CONFIGURE_DEPENDS
     ${CMAKE_CURRENT_SOURCE_DIR}/tests/media/support/*.cpp)
add_library(velmo_media_test_support STATIC ${VELMO_MEDIA_TEST_HELPERS})
target_link_libraries(velmo_media_test_support PUBLIC velmo_cmd_media velmo_test_common
                      CURL::libcurl Boost::headers nlohmann_json::nlohmann_json)

add_executable(media_tests ${VELMO_MEDIA_TEST_SOURCES})
target_link_libraries(media_tests PRIVATE velmo_media_test_support velmo_app GTest::gtest_main)
gtest_discover_tests(media_tests TEST_PREFIX "media." DISCOVERY_TIMEOUT 60)
if(EXISTS ${CMAKE_SOURCE_DIR}/devserver/CMakeLists.txt)
  add_dependencies(media_tests velmo-devserver)
endif()
