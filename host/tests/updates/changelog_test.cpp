// update_changelog against the stand-in's release directory.
#include <gtest/gtest.h>

#include "commands/updates/release_log.hpp"
#include "commands/updates/texts.hpp"
#include "support/update_rig.hpp"

namespace velmo::updates::testing {
namespace {

using Changelog = UpdateRig;

TEST_F(Changelog, AnswersTheEntriesInTheFilesOrderWithoutTheProgramsUserAgent) {
  Reply r = changelog();
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.dump().rfind(R"([{"version":"0.5.0","date":"2025-06-02","notes":")", 0), 0u)
      << r.dump();
  EXPECT_EQ(r.value.size(), 3u);

  auto log = stand_in.data("GET", "/_control/requests?prefix=/releases/");
  ASSERT_EQ(log.size(), 1u);
  std::string target = log[0]["target"];
  EXPECT_EQ(target.rfind("/releases/velmo/dev/changelog.json?t=", 0), 0u) << target;
  long long t = std::stoll(target.substr(target.find("?t=") + 3));
  long long now = std::chrono::duration_cast<std::chrono::seconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
  EXPECT_LE(now - t, 5);
  EXPECT_FALSE(log[0]["headers"].contains("user-agent")) << log[0].dump();

  fault(
      "changelog.json",
      {{"status", 200},
       {"body",
        R"([{"notes":"B","extra":1,"date":"d2","version":"2"},{"date":"d1","version":"1","notes":"A"}])"},
       {"times", 1}});
  EXPECT_EQ(changelog().dump(),
            R"([{"version":"2","date":"d2","notes":"B"},{"version":"1","date":"d1","notes":"A"}])");
}

TEST_F(Changelog, StatusesAndUnreadableFilesAnswerTheirTexts) {
  struct Case {
    nlohmann::json fault;
    std::string answer;  // empty: an empty list
  };
  const std::vector<Case> cases = {
      {{{"status", 404}}, ""},
      {{{"status", 500}}, "HTTP 500 Internal Server Error for url ("},
      {{{"status", 403}}, "HTTP 403 Forbidden for url ("},
      {{{"status", 200}, {"body", R"({"version":"1"})"}}, texts::kLogUnreadable},
      {{{"status", 200}, {"body", R"([{"version":"1","notes":"n"}])"}}, texts::kLogUnreadable},
      {{{"status", 200}, {"body", R"([{"version":1,"date":"d","notes":"n"}])"}},
       texts::kLogUnreadable},
      {{{"status", 200}, {"body", R"(["0.5.0"])"}}, texts::kLogUnreadable},
      {{{"status", 200}, {"body", "[{"}}, texts::kLogUnreadable},
      {{{"breakAfter", 20}}, texts::kLogUnreadable},
  };
  for (const auto& c : cases) {
    nlohmann::json spec = c.fault;
    spec["times"] = 1;
    fault("changelog.json", spec);
    Reply r = changelog();
    if (c.answer.empty()) {
      ASSERT_TRUE(r.ok) << r.error;
      EXPECT_EQ(r.dump(), "[]");
      continue;
    }
    EXPECT_FALSE(r.ok) << c.fault.dump();
    EXPECT_EQ(r.error.rfind(c.answer, 0), 0u) << r.error;
    if (c.answer.rfind("HTTP ", 0) == 0)
      EXPECT_NE(r.error.find(stand_in.origin() + "/releases/velmo/dev/changelog.json?t="),
                std::string::npos)
          << r.error;
  }
}

TEST_F(Changelog, TheTimeLimitCoversTheWholeExchange) {
  settings->changelog_limit = std::chrono::seconds(1);
  fault("changelog.json", {{"delayMs", 2500}, {"times", 1}});
  EXPECT_EQ(changelog().error, texts::kUnreachable);
  // The head arrives in time, the body does not.
  fault("changelog.json", {{"bytesPerSecond", 100}, {"times", 1}});
  EXPECT_EQ(changelog().error, texts::kLogUnreadable);

  settings->release_dir = "http://127.0.0.1:9/releases/velmo/dev/";
  EXPECT_EQ(changelog().error, texts::kUnreachable);
}

TEST(ChangelogUrl, CarriesWholeSecondsAndIsTheSameWithinASecond) {
  using namespace std::chrono;
  system_clock::time_point t{seconds(1717318800) + milliseconds(250)};
  EXPECT_EQ(changelog_url("http://h/r/", t), "http://h/r/changelog.json?t=1717318800");
  EXPECT_EQ(changelog_url("http://h/r/", t + milliseconds(700)), changelog_url("http://h/r/", t));
  EXPECT_EQ(changelog_url("http://h/r/", system_clock::time_point{seconds(-5)}),
            "http://h/r/changelog.json?t=0");
}

}  // namespace
}  // namespace velmo::updates::testing
