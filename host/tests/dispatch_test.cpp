#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <thread>

#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>

#include "commands/auth/auth_flow.hpp"
#include "commands/shell/commands.hpp"
#include "commands/shell/links.hpp"
#include "commands/shell/tray.hpp"
#include "framework/dispatch.hpp"
#include "service/credential_store.hpp"
#include "tests/fake_app.hpp"
#include "tests/support/command_calls.hpp"

namespace velmo {
namespace {

using testing::FakeApp;

using testing::call;

TEST(Dispatch, UnknownNamesAnswerNotFound) {
  FakeApp app;
  for (const char* name : {"Set_unread", "set_unreads", "set_unrea", "", "SET_UNREAD", "api"}) {
    Reply r = call(app, name);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, std::string("Command ") + name + " not found");
  }
}

TEST(Dispatch, ArgumentErrorsUseTheFrameworkWording) {
  FakeApp app;
  struct Case {
    Json args;
    std::string reason;
  } cases[] = {
      {Json::object(), "command set_unread missing required key count"},
      {{{"count", nullptr}}, "command set_unread missing required key count"},
      {{{"count", -1}}, "invalid value: integer `-1`, expected u32"},
      {{{"count", 1.5}}, "invalid type: floating point `1.5`, expected u32"},
      {{{"count", "3"}}, "invalid type: string \"3\", expected u32"},
      {{{"count", 4294967296ULL}}, "invalid value: integer `4294967296`, expected u32"},
  };
  for (const auto& c : cases) {
    Reply r = call(app, "set_unread", c.args);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "invalid args `count` for command `set_unread`: " + c.reason) << c.args;
  }
  EXPECT_TRUE(app.tray_.tooltips.empty());
}

TEST(Dispatch, SetUnreadTooltips) {
  FakeApp app;
  for (auto [count, want] : std::vector<std::pair<std::uint64_t, std::string>>{
           {0, "Velmo"},
           {1, "Velmo \u2014 1 unread"},
           {2, "Velmo \u2014 2 unread"},
           {4294967295ULL, "Velmo \u2014 4294967295 unread"}}) {
    Reply r = call(app, "set_unread", Json::object({{"count", count}}));
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(r.value.is_null());
    EXPECT_EQ(app.tray_.tooltips.back(), want);
  }
  app.has_tray = false;
  EXPECT_TRUE(call(app, "set_unread", Json::object({{"count", 3}})).ok);
  EXPECT_EQ(app.tray_.tooltips.size(), 4u);
}

TEST(Dispatch, FocusWindowShowsInOrder) {
  FakeApp app;
  EXPECT_TRUE(call(app, "focus_window").ok);
  EXPECT_EQ(app.window_.calls, (std::vector<std::string>{"unminimize", "show", "focus"}));
  app.has_window = false;
  EXPECT_TRUE(call(app, "focus_window").ok);
}

TEST(Dispatch, ForgetSessionDeletesTheTokenEveryTime) {
  FakeApp app;
  app.credentials_.items[CREDENTIAL_TARGET] = "secret";
  EXPECT_TRUE(call(app, "forget_session").value.is_null());
  EXPECT_TRUE(call(app, "forget_session").ok);
  // The deletions were asked of the store in order; a read after them finds nothing.
  EXPECT_EQ(testing::run(read_token(app)), std::nullopt);
  EXPECT_TRUE(app.credentials_.items.empty());
  EXPECT_EQ(app.credentials_.calls, (std::vector<std::string>{"remove BraskVelmo/auth_token",
                                                              "remove BraskVelmo/auth_token",
                                                              "read BraskVelmo/auth_token"}));
}

TEST(Dispatch, AppEnvironmentIsByteExactAndStable) {
  FakeApp app;
  EXPECT_EQ(app_environment_text(),
            "{\"name\":\"dev\",\"wsBase\":\"ws://localhost:4100\",\"siteOrigin\":\"http://"
            "localhost:4100\"}");
  Reply a = call(app, "app_environment"), b = call(app, "app_environment");
  EXPECT_EQ(a.value, b.value);
  EXPECT_EQ(a.dump(), app_environment_text());
}

TEST(Dispatch, NotificationSettingsStartsTheSettingsProgram) {
  FakeApp app;
  EXPECT_TRUE(call(app, "open_notification_settings").ok);
  EXPECT_EQ(app.desktop_.calls(), std::vector<std::string>{"notification settings"});
  app.desktop_.error = "Failed to execute child process (No such file or directory)";
  Reply r = call(app, "open_notification_settings");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, *app.desktop_.error);
}

TEST(Dispatch, BrowserCancelClearsThePendingFlow) {
  FakeApp app;
  app.state().get<AuthFlow>().pending = "state-1";
  EXPECT_TRUE(call(app, "auth_browser_cancel").ok);
  EXPECT_FALSE(app.state().get<AuthFlow>().pending);
  EXPECT_TRUE(call(app, "auth_browser_cancel").ok);
}

TEST(Dispatch, TaskCommandsRunOffTheCallingThread) {
  CommandTable table;
  std::promise<std::thread::id> ran_on;
  table.add_task("probe", [&](App&, Invocation) -> Task<Reply> {
    ran_on.set_value(std::this_thread::get_id());
    co_return Reply::of(7);
  });
  FakeApp app;
  std::promise<Reply> answer;
  Invocation inv;
  inv.name = "probe";
  invoke_handler(app, table, inv, [&](Reply r) { answer.set_value(r); });
  EXPECT_NE(ran_on.get_future().get(), std::this_thread::get_id());
  EXPECT_EQ(answer.get_future().get().value, 7);
}

}  // namespace
}  // namespace velmo

namespace velmo {
namespace {

TEST(Dispatch, AFailingBodyStillAnswersOnce) {
  CommandTable table;
  table.add("boom",
            [](App&, const Invocation&) -> Reply { throw std::runtime_error("disk \xff full"); });
  testing::FakeApp app;
  int answers = 0;
  Reply last;
  Invocation inv;
  inv.name = "boom";
  invoke_handler(app, table, inv, [&](Reply r) {
    ++answers;
    last = r;
  });
  EXPECT_EQ(answers, 1);
  EXPECT_FALSE(last.ok);
  // Bytes that are not UTF-8 still make a JSON answer.
  EXPECT_EQ(to_json_text(Json(last.error)), "\"disk \xef\xbf\xbd full\"");
}

}  // namespace
}  // namespace velmo

namespace velmo {
namespace {

// Whatever a body throws, a std::exception or not, on the main thread or in
// a task, before or after it answered, the page gets exactly one answer.
TEST(Dispatch, EveryKindOfBodyAnswersOnceWhateverItThrows) {
  CommandTable table;
  table.add("main_int", [](App&, const Invocation&) -> Reply { throw 42; });
  table.add_deferred("deferred_int", [](App&, const Invocation&, Responder) { throw 42; });
  table.add_deferred("deferred_after_answer", [](App&, const Invocation&, Responder respond) {
    respond(Reply::of(1));
    throw 42;
  });
  table.add_task("task_int", [](App&, Invocation) -> Task<Reply> {
    throw 42;
    co_return Reply::null();
  });
  table.add_task("task_string", [](App&, Invocation) -> Task<Reply> {
    co_await boost::asio::post(co_await boost::asio::this_coro::executor,
                               boost::asio::use_awaitable);
    throw std::string("not an exception class");
  });
  testing::FakeApp app;
  struct Case {
    const char* name;
    bool ok;
  } cases[] = {{"main_int", false},
               {"deferred_int", false},
               {"deferred_after_answer", true},
               {"task_int", false},
               {"task_string", false}};
  for (const auto& c : cases) {
    std::mutex mutex;
    std::vector<Reply> answers;
    std::promise<void> first;
    Invocation inv;
    inv.name = c.name;
    invoke_handler(app, table, inv, [&](Reply r) {
      std::lock_guard lock(mutex);
      answers.push_back(r);
      if (answers.size() == 1) first.set_value();
    });
    first.get_future().get();
    // A second answer would come on the same runtime, right after the first.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::lock_guard lock(mutex);
    ASSERT_EQ(answers.size(), 1u) << c.name;
    EXPECT_EQ(answers[0].ok, c.ok) << c.name;
    if (!c.ok) EXPECT_EQ(answers[0].error, "The command failed.") << c.name;
  }
}

}  // namespace
}  // namespace velmo
