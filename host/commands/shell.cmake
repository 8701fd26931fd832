# Desktop shell: main window, tray, single instance and message links. The
# hooks themselves live in velmo_core and the Linux backend; this area adds
# the URL parser and the command probe to them, installs the desktop entry
# that registers the "velmo" scheme, and builds the tests.
target_sources(velmo_core PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/url_parse.cpp)

set(VELMO_PROBE_SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/platform/linux/command_probe.cpp)
target_sources(velmo_platform_linux PRIVATE ${VELMO_PROBE_SOURCE})
if(VELMO_AUTOMATION)
  set_source_files_properties(${VELMO_PROBE_SOURCE} PROPERTIES COMPILE_DEFINITIONS VELMO_AUTOMATION)
endif()

# The desktop entry names the installed program, so it is written at install
# time, when the prefix is known.
set(VELMO_DESKTOP_IN ${CMAKE_CURRENT_SOURCE_DIR}/resources/com.torvane.velmo.desktop.in)
set(VELMO_DESKTOP_OUT ${CMAKE_CURRENT_BINARY_DIR}/generated/install/com.torvane.velmo.desktop)
install(CODE "
  file(READ \"${VELMO_DESKTOP_IN}\" entry)
  string(REPLACE \"@PROGRAM@\" \"\${CMAKE_INSTALL_PREFIX}/bin/brask-velmo\" entry \"\${entry}\")
  file(WRITE \"${VELMO_DESKTOP_OUT}\" \"\${entry}\")"
  COMPONENT desktop)
install(FILES ${VELMO_DESKTOP_OUT} DESTINATION share/applications COMPONENT desktop)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/resources/icon.png
        DESTINATION share/icons/hicolor/256x256/apps RENAME com.torvane.velmo.png
        COMPONENT desktop)

# Unit tests of the hooks and tables, with the recording App.
add_executable(shell_tests
  tests/shell/message_links_test.cpp tests/shell/url_parse_test.cpp
  tests/shell/window_tray_test.cpp tests/shell/autostart_test.cpp
  tests/shell/desktop_entry_test.cpp)
target_link_libraries(shell_tests PRIVATE velmo_app velmo_test_support GTest::gtest_main)
target_compile_definitions(shell_tests PRIVATE
  VELMO_CMAKE_COMMAND="${CMAKE_COMMAND}" VELMO_BUILD_DIR="${CMAKE_BINARY_DIR}")
gtest_discover_tests(shell_tests TEST_PREFIX "shell." DISCOVERY_TIMEOUT 60)

# The real program in a private desktop session (display, bus), watched from
# outside: X11 for the window, a notifier watcher of our own for the tray.
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
add_executable(shell_session_tests
  tests/shell/session_main.cpp tests/shell/session.cpp tests/shell/notifier_watcher.cpp
  tests/shell/single_instance_test.cpp tests/shell/tray_session_test.cpp)
target_include_directories(shell_session_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(shell_session_tests PRIVATE PkgConfig::X11 PkgConfig::GIO
                      nlohmann_json::nlohmann_json GTest::gtest)
target_compile_definitions(shell_session_tests PRIVATE
  VELMO_PROGRAM="$<TARGET_FILE:brask-velmo>"
  VELMO_WITH_SESSION="${CMAKE_CURRENT_SOURCE_DIR}/tests/support/with-session.sh")
add_dependencies(shell_session_tests brask-velmo)
gtest_discover_tests(shell_session_tests TEST_PREFIX "shell." DISCOVERY_TIMEOUT 60
                     PROPERTIES TIMEOUT 300)

# The desktop for the end-to-end tests: a notification server of their own
# and the window manager's close button.
add_executable(velmo-test-desktop
  tests/shell/desktop_tool.cpp tests/shell/notification_server.cpp tests/shell/session.cpp)
target_include_directories(velmo-test-desktop PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(velmo-test-desktop PRIVATE PkgConfig::X11 PkgConfig::GIO
                      nlohmann_json::nlohmann_json)
target_compile_definitions(velmo-test-desktop PRIVATE VELMO_PROGRAM="$<TARGET_FILE:brask-velmo>")
