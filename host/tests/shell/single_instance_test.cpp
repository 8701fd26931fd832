#include <gtest/gtest.h>
#include <sys/resource.h>

#include <fstream>
#include <regex>

#include "framework/deep_links.hpp"
#include "tests/shell/session_fixture.hpp"

namespace velmo::session {
namespace {

using Json = nlohmann::json;

class SingleInstance : public RunningProgram {};

// The web engine's processes and threads take many descriptors: the
// program starts with all the system allows it, whatever it was given.
TEST_F(SingleInstance, StartsWithEveryDescriptorTheSystemAllowsIt) {
  rlimit given{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &given), 0);
  if (given.rlim_max <= 256) GTEST_SKIP() << "the hard limit is 256 or less";
  rlimit lowered = given;
  lowered.rlim_cur = 256;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
  start();
  ::setrlimit(RLIMIT_NOFILE, &given);
  std::ifstream limits("/proc/" + std::to_string(program->pid()) + "/limits");
  std::string line;
  std::smatch found;
  while (std::getline(limits, line) &&
         !std::regex_search(line, found, std::regex(R"(^Max open files\s+(\d+)\s+(\d+))"))) {
  }
  ASSERT_FALSE(found.empty());
  EXPECT_EQ(found[1].str(), std::to_string(given.rlim_max));
  EXPECT_EQ(found[2].str(), std::to_string(given.rlim_max));
}

TEST_F(SingleInstance, SecondLaunchHandsOverItsLinkAndExits) {
  start();
  EXPECT_TRUE(name_has_owner(bus, "com.torvane.velmo"));
  close_window();

  EXPECT_EQ(launch_again({"velmo://message/ws-1/m-2"}), 0);
  EXPECT_TRUE(wait_until([&] { return window_shown(); }));
  ProbeAnswer taken = invoke(bus, "deep_link_take");
  ASSERT_TRUE(taken.ok) << taken.error;
  EXPECT_EQ(taken.value, Json::array({"velmo://message/ws-1/m-2"}));
  EXPECT_EQ(invoke(bus, "deep_link_take").value, Json::array());
  EXPECT_FALSE(program->exited());
}

TEST_F(SingleInstance, SecondLaunchWithoutAMessageLinkOnlyShowsTheWindow) {
  start();
  for (auto args : {std::vector<std::string>{"velmo://settings"}, std::vector<std::string>{}}) {
    close_window();
    EXPECT_EQ(launch_again(args), 0);
    EXPECT_TRUE(wait_until([&] { return window_shown(); }));
    EXPECT_EQ(invoke(bus, "deep_link_take").value, Json::array());
  }
  EXPECT_FALSE(program->exited());
}

// Only the newest link counts, of a start and of what comes later, and only
// a launch's first arguments are read for it.
TEST_F(SingleInstance, OnlyTheNewestLinkCounts) {
  start({"velmo://message/ws-1/m-1", "velmo://settings", "velmo://message/ws-1/m-2/"});
  ProbeAnswer taken = invoke(bus, "deep_link_take");
  ASSERT_TRUE(taken.ok) << taken.error;
  EXPECT_EQ(taken.value, Json::array({"velmo://message/ws-1/m-2/"}));

  EXPECT_EQ(launch_again({"velmo://message/ws-1/m-3"}), 0);
  EXPECT_EQ(launch_again({"velmo://message/ws-1/m-4", "velmo://settings"}), 0);
  EXPECT_EQ(invoke(bus, "deep_link_take").value, Json::array({"velmo://message/ws-1/m-4"}));

  std::vector<std::string> many;
  for (int i = 0; i < 5000; ++i) many.push_back("velmo://message/ws-1/n-" + std::to_string(i));
  EXPECT_EQ(launch_again(many), 0);
  EXPECT_EQ(invoke(bus, "deep_link_take").value,
            Json::array({"velmo://message/ws-1/n-" + std::to_string(LAUNCH_ARGUMENTS_READ - 1)}));
  EXPECT_EQ(invoke(bus, "deep_link_take").value, Json::array());
  EXPECT_FALSE(program->exited());
}

TEST_F(SingleInstance, ClosingTheWindowHidesItAndTheProgramStays) {
  start();
  close_window();
  EXPECT_FALSE(program->exited());
  // Still running and answering, its window kept and its tray icon still there.
  ProbeAnswer env = invoke(bus, "app_environment");
  ASSERT_TRUE(env.ok) << env.error;
  EXPECT_EQ(env.value["name"], "dev");
  EXPECT_EQ(windows.find(program->pid(), "Velmo"), window);
  EXPECT_EQ(watcher->tooltip(item), "Velmo");
  EXPECT_FALSE(window_shown());
  // focus_window brings it back.
  EXPECT_TRUE(invoke(bus, "focus_window").ok);
  EXPECT_TRUE(wait_until([&] { return window_shown(); }));
}

}  // namespace
}  // namespace velmo::session
