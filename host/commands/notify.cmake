# Notifications: the status, permission and native-send commands. The page's
# own notifications reach the desktop through the web view and the notifier
# of the platform layer.
add_library(velmo_cmd_notify STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/commands/notify/notification_commands.cpp)
target_link_libraries(velmo_cmd_notify PUBLIC velmo_core nlohmann_json::nlohmann_json)
set_property(GLOBAL APPEND PROPERTY VELMO_COMMAND_LIBS velmo_cmd_notify)

file(GLOB VELMO_NOTIFY_TEST_SOURCES CONFIGURE_DEPENDS
     ${CMAKE_CURRENT_SOURCE_DIR}/tests/notify/*_test.cpp)
add_executable(notify_tests ${VELMO_NOTIFY_TEST_SOURCES})
target_link_libraries(notify_tests PRIVATE velmo_app velmo_test_common GTest::gtest_main)
gtest_discover_tests(notify_tests TEST_PREFIX "notify." DISCOVERY_TIMEOUT 60)

