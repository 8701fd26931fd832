#include <gtest/gtest.h>

#include <fstream>
#include <future>

#include "framework/dispatch.hpp"
#include "service/credential_store.hpp"
#include "service/service.hpp"
#include "support/harness.hpp"
#include "support/stand_in.hpp"
#include "support/temp_dir.hpp"
#include "tests/support/command_calls.hpp"

namespace velmo::transfer {
namespace {

using testing::bytes_call;
using testing::json_call;
using testing::outcome;

using velmo::testing::call;

TEST(TransferCommands, RegisteredWithTheirThreads) {
  struct Row {
    const char* name;
    RunsOn runs_on;
  } rows[] = {{"upload_open", RunsOn::task},
              {"upload_chunk", RunsOn::task},
              {"upload_finish", RunsOn::task},
              {"upload_abort", RunsOn::main_thread},
              {"upload_forget", RunsOn::main_thread},
              {"upload_part", RunsOn::task},
              {"file_save", RunsOn::task},
              {"file_reveal", RunsOn::main_thread}};
  for (const auto& row : rows) {
    const CommandEntry* entry = command_table().find(row.name);
    ASSERT_NE(entry, nullptr) << row.name;
    EXPECT_EQ(entry->runs_on, row.runs_on) << row.name;
  }
}

// A file goes up in 4 MiB slices through upload_chunk, becomes a message,
// and comes back down through file_save byte for byte.
TEST(TransferCommands, AFileGoesUpInSlicesAndComesBackIdentical) {
  testing::TempDir downloads;
  testing::StandIn stand_in;
  std::string token = stand_in.sign_in();
  velmo::testing::FakeApp app;
  testing::use_test_settings(app, downloads.path());
  app.use_service(stand_in.api_base());
  app.credentials_.items[CREDENTIAL_TARGET] = token;

  std::string file(9 * 1024 * 1024 + 12345, '\0');
  for (std::size_t i = 0; i < file.size(); ++i) file[i] = static_cast<char>((i * 31 + i / 7) % 256);
  const std::string chat = "/workspaces/ws-harbour/chat";
  Json target = stand_in.data("POST", "/api" + chat + "/channels/c-general/uploads",
                              {{"name", "slides.pdf"}, {"size", file.size()}}, token);
  std::string upload_token = target["token"];

  ASSERT_EQ(
      outcome(call(app, json_call("upload_open", {{"uploadId", "e2e-1"},
                                                  {"url", nullptr},
                                                  {"apiPath", chat + "/uploads/" + upload_token},
                                                  {"contentType", "application/pdf"},
                                                  {"total", file.size()}}))),
      "ok null");
  const std::size_t slice = 4 * 1024 * 1024;
  for (std::size_t at = 0; at < file.size(); at += slice)
    ASSERT_EQ(outcome(call(app, bytes_call("upload_chunk", file.substr(at, slice),
                                           {{"x-upload-id", "e2e-1"}}))),
              "ok null");
  Reply finished = call(app, json_call("upload_finish", {{"uploadId", "e2e-1"}}));
  ASSERT_TRUE(finished.ok) << finished.error;
  EXPECT_EQ(finished.dump().rfind("{\"status\":200,\"body\":", 0), 0u) << finished.dump();

  Json message = stand_in.data("POST", "/api" + chat + "/channels/c-general/uploads/complete",
                               {{"token", upload_token}}, token);
  Reply saved = call(
      app, json_call("file_save",
                     {{"downloadId", "dl-1"},
                      {"path", chat + "/messages/" + message["id"].get<std::string>() + "/file"},
                      {"fileName", "slides.pdf"},
                      {"open", false}}));
  ASSERT_TRUE(saved.ok) << saved.error;
  std::ifstream in(saved.value.get<std::string>(), std::ios::binary);
  std::string back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_TRUE(back == file) << "the stand-in holds other bytes";
}

}  // namespace
}  // namespace velmo::transfer
