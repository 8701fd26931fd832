// update_check against the stand-in's release feed, and the pieces of the
// manifest it relies on.
#include <gtest/gtest.h>

#include "commands/updates/manifest.hpp"
#include "commands/updates/texts.hpp"
#include "support/package_kit.hpp"
#include "support/update_rig.hpp"

namespace velmo::updates::testing {
namespace {

using Check = UpdateRig;

TEST_F(Check, NewerIsOfferedInOrderEqualAndOlderAreNot) {
  offer("0.5.0", nullptr, false, "Threads beside the conversation.");
  Reply newer = check();
  ASSERT_TRUE(newer.ok) << newer.error;
  std::string text = newer.dump();
  EXPECT_EQ(text.find("{\"version\":\"0.5.0\",\"currentVersion\":\"0.4.1\","
                      "\"notes\":\"Threads beside the conversation.\",\"date\":\""),
            0u)
      << text;
  // The stand-in dates a release now, in UTC with milliseconds.
  std::string date = newer.value["date"];
  EXPECT_NE(date.find(" +00:00:00"), std::string::npos) << date;

  for (const char* same_or_older : {"0.4.1", "0.3.0", "0.4.1-beta.2"}) {
    offer("0.5.0");
    ASSERT_TRUE(check().value.is_object());
    offer(same_or_older);
    Reply none = check();
    ASSERT_TRUE(none.ok) << none.error;
    EXPECT_TRUE(none.value.is_null()) << same_or_older;
    // The earlier find is forgotten.
    EXPECT_EQ(install().error, texts::kNothingPending) << same_or_older;
  }
  expect_untouched();
}

TEST_F(Check, AFailedFetchOrManifestAnswersItsText) {
  struct Case {
    nlohmann::json fault;
    std::string answer;
  };
  const std::string url = stand_in.origin() + "/releases/velmo/dev/latest.json";
  std::vector<Case> cases = {
      {{{"status", 503}}, "HTTP 503 Service Unavailable for url (" + url + ")"},
      {{{"status", 200}, {"body", "not json"}}, texts::kManifestUnreadable},
      {{{"status", 200}, {"body", "[1,2]"}}, texts::kManifestUnreadable},
      {{{"status", 200}, {"body", R"({"version":"five","platforms":{}})"}},
       texts::kManifestUnreadable},
      {{{"status", 200},
        {"body",
         R"({"version":"0.9.0","platforms":{"windows-x86_64":{"url":"u","signature":"s"}}})"}},
       texts::kNoBuildHere},
      {{{"status", 200},
        {"body", R"({"version":"0.9.0","platforms":{"linux-x86_64":{"url":7,"signature":"s"}}})"}},
       texts::kManifestUnreadable},
      {{{"status", 200}, {"body", std::string(50, '[') + std::string(50, ']')}},
       texts::kManifestUnreadable},
      {{{"breakAfter", 10}}, texts::kManifestUnreadable},
  };
  for (auto& c : cases) {
    nlohmann::json spec = c.fault;
    spec["times"] = 1;
    fault("latest.json", spec);
    Reply r = check();
    EXPECT_FALSE(r.ok) << c.fault.dump();
    EXPECT_EQ(r.error, c.answer) << c.fault.dump();
  }
  settings->release_dir = "http://127.0.0.1:9/releases/velmo/dev/";
  EXPECT_EQ(check().error, texts::kUnreachable);
}

TEST_F(Check, AManifestWithoutNotesOrDateAnswersNulls) {
  fault("latest.json",
        {{"status", 200},
         {"body", R"({"version":"1.0.0","pub_date":"yesterday","platforms":{"linux-x86_64":)"
                  R"({"url":"http://x/velmo_1.0.0_linux-x86_64.tar.gz","signature":"s"}}})"}});
  Reply r = check();
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.dump(), R"({"version":"1.0.0","currentVersion":"0.4.1","notes":null,"date":null})");
}

TEST(PublicationDate, IsWrittenWithItsOwnOffsetAndAShortFraction) {
  struct Case {
    const char* rfc3339;
    const char* shown;
  };
  const Case cases[] = {
      {"2025-06-02T09:00:00.000Z", "2025-06-02 9:00:00.0 +00:00:00"},
      {"2025-06-01T09:05:00Z", "2025-06-01 9:05:00.0 +00:00:00"},
      {"2025-06-01T09:05:00.5+02:00", "2025-06-01 9:05:00.5 +02:00:00"},
      {"2025-06-01t23:59:59.120z", "2025-06-01 23:59:59.12 +00:00:00"},
      {"2025-12-31T00:00:07.123456789-05:30", "2025-12-31 0:00:07.123456789 -05:30:00"},
      {"2025-01-01 10:00:00-00:00", "2025-01-01 10:00:00.0 +00:00:00"},
      {"2024-02-29T12:00:00+14:00", "2024-02-29 12:00:00.0 +14:00:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_publication_date(c.rfc3339), c.shown) << c.rfc3339;
  for (const char* bad :
       {"", "2025-06-02", "2025-06-02T09:00:00", "2025-02-29T00:00:00Z", "2025-13-01T00:00:00Z",
        "2025-06-02T24:00:00Z", "2025-06-02T09:00:00.Z", "2025-06-02T09:00:00.0123456789Z",
        "2025-06-02T09:00:00+2:00", "2025-06-02T09:00:00Z ", "25-06-02T09:00:00Z"})
    EXPECT_EQ(format_publication_date(bad), std::nullopt) << bad;
}

}  // namespace
}  // namespace velmo::updates::testing
