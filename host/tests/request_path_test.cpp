// The path the program's schemes read from a request's URL.
#include <gtest/gtest.h>

#include <string>

#include "framework/request_path.hpp"

namespace velmo {
namespace {

TEST(RequestPath, KeepsEveryEscapeAndTheQueryButNotTheFragment) {
  struct Case {
    std::string uri, path;
  } cases[] = {
      {"bvfile://localhost/a/m%2Dphoto/file", "/a/m%2Dphoto/file"},
      {"bvfile://localhost/a/%41%7e%5F%2E/b", "/a/%41%7e%5F%2E/b"},
      {"app://localhost/assets/a%20b.js?x=%2D&y", "/assets/a%20b.js?x=%2D&y"},
      {"ipc://localhost/plugin%3Aevent%7Clisten", "/plugin%3Aevent%7Clisten"},
      {"app://localhost/index.html#/chat?x", "/index.html"},
      {"app://localhost", ""},
      {"app://localhost?x=1", "?x=1"},
      {"app://localhost#top", ""},
      {"app://user@localhost:81/p", "/p"},
      {"about:blank", "blank"},
  };
  for (const auto& c : cases) EXPECT_EQ(path_as_written(c.uri), c.path) << c.uri;
}

}  // namespace
}  // namespace velmo
