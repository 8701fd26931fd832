// The request rules of the media scheme: ids, routes and the Range header.
#include <gtest/gtest.h>

#include "commands/media/scheme.hpp"
#include "framework/request_path.hpp"

namespace velmo {
namespace {

const std::string kId64(64, 'a');
const std::string kId65(65, 'a');

TEST(MediaIds, SafeIdsAreLettersDigitsAndDashes) {
  struct Case {
    std::string id;
    bool safe;
  } cases[] = {
      {"m-photo", true},      {"A9-z", true}, {kId64, true},  {"", false},
      {kId65, false},         {"a_b", false}, {"a.b", false}, {"%41", false},
      {"caf\xc3\xa9", false}, {"a b", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_safe_id(c.id), c.safe) << c.id;
}

TEST(MediaRoutes, OnlyTheSevenPartFileRoutePasses) {
  struct Case {
    std::string path;
    bool ok;
  } cases[] = {
      {"/workspaces/ws-harbour/chat/messages/m-photo/file", true},
      {"/workspaces/w/chat/messages/" + kId64 + "/file", true},
      {"/workspaces/ws-harbour/chat/messages/m-photo/file/", false},
      {"/workspaces/ws-harbour/chat/messages/m-photo/File", false},
      {"/workspaces/ws-harbour/chat/messages/" + kId65 + "/file", false},
      {"/workspaces/ws_harbour/chat/messages/m-photo/file", false},
      {"/workspaces//chat/messages/m-photo/file", false},
      {"//workspaces/ws/chat/messages/m/file", false},
      {"/Workspaces/ws/chat/messages/m/file", false},
      {"/workspaces/ws/chat/message/m/file", false},
      {"workspaces/ws/chat/messages/m/file", false},
      {"/workspaces/ws/chat/messages/m", false},
      {"/workspaces/ws/chat/messages/m%2Dx/file", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_media_route(c.path), c.ok) << c.path;
}

// The route of a request as the web view hands it over: the URL the page
// wrote, read into the request's path by the program's own reading, which
// keeps every escape as it came.
TEST(MediaRoutes, AnEscapeInTheUrlTheWebViewHandsOverFailsTheRoute) {
  struct Case {
    std::string uri;
    bool ok;
  } cases[] = {
      {"bvfile://localhost/workspaces/ws-harbour/chat/messages/m-photo/file", true},
      {"bvfile://localhost/workspaces/ws-harbour/chat/messages/m-photo/file?v=2#top", true},
      {"bvfile://localhost/workspaces/ws-harbour/chat/messages/m%2Dphoto/file", false},
      {"bvfile://localhost/workspaces/ws%2Dharbour/chat/messages/m-photo/file", false},
      {"bvfile://localhost/workspaces/ws-harbour/chat/messages/m%70hoto/file", false},
      {"bvfile://localhost/workspaces/ws-harbour/chat/messages/%6D-photo/file", false},
      {"bvfile://localhost/workspaces/ws-harbour/chat/messages/m-photo/fil%65", false},
      {"bvfile://localhost/%77orkspaces/ws-harbour/chat/messages/m-photo/file", false},
      {"bvfile://localhost/workspaces/ws-harbour/chat/messages/m-photo%2Ffile", false},
  };
  for (const auto& c : cases) {
    SchemeRequest request;
    request.uri = c.uri;
    request.path = path_as_written(c.uri);
    EXPECT_EQ(is_media_route(media_path_of(request)), c.ok) << c.uri;
  }
}

TEST(MediaRoutes, TheQueryIsNotPartOfTheMediaPath) {
  SchemeRequest request;
  request.path = "/workspaces/w/chat/messages/m/file?v=2&x=/..";
  EXPECT_EQ(media_path_of(request), "/workspaces/w/chat/messages/m/file");
}

TEST(MediaRange, ParsesOnlyOneSimpleBytesRange) {
  using R = std::optional<ByteRange>;
  struct Case {
    std::optional<std::string> header;
    R expected;
  } cases[] = {
      {std::nullopt, std::nullopt},
      {"bytes=0-", ByteRange{0, std::nullopt}},
      {"bytes=100-199", ByteRange{100, 199}},
      {"bytes=+5-9", ByteRange{5, 9}},
      {"  bytes=7-7\t", ByteRange{7, 7}},
      {"bytes=18446744073709551615-", ByteRange{18446744073709551615ull, std::nullopt}},
      {"bytes=18446744073709551616-", std::nullopt},
      {"bytes=-500", std::nullopt},
      {"bytes=0-10,20-30", std::nullopt},
      {"bytes=9-5", std::nullopt},
      {"Bytes=0-5", std::nullopt},
      {"items=0-5", std::nullopt},
      {"bytes=+-5", std::nullopt},
      {"bytes=++5-", std::nullopt},
      {"bytes=5", std::nullopt},
      {"bytes= 5-9", std::nullopt},
      {"bytes=5-+", std::nullopt},
      {"bytes=0-5\x01", std::nullopt},
      {"bytes=0-5\xc3\xa9", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    const std::string* header = c.header ? &*c.header : nullptr;
    EXPECT_EQ(parse_byte_range(header), c.expected) << c.header.value_or("(absent)");
  }
}

TEST(MediaRange, OpenRangesEndFourMebibytesOn) {
  EXPECT_EQ((ByteRange{0, std::nullopt}.last_wanted()), 4194303u);
  EXPECT_EQ((ByteRange{100, std::nullopt}.last_wanted()), 4194403u);
  EXPECT_EQ((ByteRange{100, 150}.last_wanted()), 150u);
  // No wrap-around at the top of the number range.
  EXPECT_EQ((ByteRange{18446744073709551615ull, std::nullopt}.last_wanted()),
            18446744073709551615ull);
}

TEST(MediaRange, ForwardedRangeFollowsItsOwnRules) {
  struct Case {
    std::optional<std::string> header;
    std::optional<std::string> sent;
  } cases[] = {
      {std::nullopt, std::nullopt},
      {"bytes=-500", "bytes=-500"},
      {"bytes=0-99", "bytes=0-99"},
      {"bytes=0-10,20-30", "bytes=0-10,20-30"},
      {"  bytes=9-5 ", "bytes=9-5"},
      {"bytes=100-", "bytes=100-4194403"},
      {"bytes=0-", "bytes=0-4194303"},
      {"bytes=+7-", "bytes=7-4194310"},
      {"bytes=+-", std::nullopt},
      {"bytes=x-", std::nullopt},
      {"bytes=99999999999999999999-", std::nullopt},
      {"bytes=5", std::nullopt},
      {"Bytes=0-", std::nullopt},
      {"bytes=0-\x7f", std::nullopt},
  };
  for (const auto& c : cases) {
    const std::string* header = c.header ? &*c.header : nullptr;
    EXPECT_EQ(forwarded_range(header), c.sent) << c.header.value_or("(absent)");
  }
}

}  // namespace
}  // namespace velmo
