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


# The desktop notifier against a notification server of the test's own on
# a private bus.
if(NOT TARGET PkgConfig::X11)
  pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
endif()
add_executable(notify_session_tests
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/notify/session/fdo_notifier_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/shell/notification_server.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/shell/session.cpp)
target_link_libraries(notify_session_tests PRIVATE velmo_platform_linux PkgConfig::X11
                      GTest::gtest_main)
target_compile_definitions(notify_session_tests PRIVATE VELMO_PROGRAM="$<TARGET_FILE:brask-velmo>")
set_target_properties(notify_session_tests PROPERTIES CROSSCOMPILING_EMULATOR
  "${CMAKE_CURRENT_SOURCE_DIR}/tests/support/with-session.sh;--no-x;--no-keyring")
gtest_discover_tests(notify_session_tests TEST_PREFIX "notify." DISCOVERY_TIMEOUT 60)
