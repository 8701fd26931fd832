// Message files with ranges, streamed uploads and presigned part uploads.
#include "test_client.hpp"

#include <gtest/gtest.h>

namespace devserver::test {
namespace {

const std::string kChat = "/api/workspaces/ws-harbour/chat";

TEST(Files, RangesAnswer200_206And416) {
  TestServer s;
  std::string token = s.token_for("ana@velmo.test");
  std::string url = s.base() + kChat + "/messages/m-photo/file";
  std::string whole = *read_file(data_dir() + "/seed/harbour.png");
  std::string total = std::to_string(whole.size());
  const struct {
    std::string range;
    long status;
    std::string content_range;
    std::string body;
  } cases[] = {
      {"", 200, "", whole},
      {"bytes=0-9", 206, "bytes 0-9/" + total, whole.substr(0, 10)},
      {"bytes=100-", 206, "bytes 100-" + std::to_string(whole.size() - 1) + "/" + total,
       whole.substr(100)},
      {"bytes=-5", 206,
       "bytes " + std::to_string(whole.size() - 5) + "-" + std::to_string(whole.size() - 1) + "/" +
           total,
       whole.substr(whole.size() - 5)},
      {"bytes=10-99999999", 206, "bytes 10-" + std::to_string(whole.size() - 1) + "/" + total,
       whole.substr(10)},
      {"bytes=" + total + "-", 416, "bytes */" + total, ""},
      {"bytes=9-5", 200, "", whole},
      {"bytes=0-1,5-6", 200, "", whole},
      {"items=0-5", 200, "", whole},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.range);
    std::vector<std::string> headers;
    if (!c.range.empty()) headers.push_back("Range: " + c.range);
    Reply r = get(url, token, headers);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.body, c.body);
    EXPECT_EQ(r.headers["content-range"], c.content_range);
    EXPECT_EQ(r.headers["content-type"], "image/png");
    EXPECT_EQ(r.headers["content-disposition"].rfind("inline; filename=\"harbour.png\"", 0), 0u);
  }
}

TEST(Files, FilesOfPrivateConversationsStayPrivate) {
  TestServer s;
  EXPECT_EQ(get(s.base() + kChat + "/messages/m-text/file", s.token_for("chloe@velmo.test")).status,
            403);
  EXPECT_EQ(get(s.base() + kChat + "/messages/m-text/file", s.token_for("dev@velmo.test")).status,
            200);
  EXPECT_EQ(get(s.base() + kChat + "/messages/m-text/file").status, 401);
  EXPECT_EQ(
      get(s.base() + kChat + "/messages/m-welcome/file", s.token_for("dev@velmo.test")).status,
      404);
}

TEST(Files, StreamedUploadBecomesAMessageWithTheSameBytes) {
  TestServer s;
  std::string token = s.token_for("ben@velmo.test");
  std::string bytes(300000, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 % 251);
  Reply created = post_json(s.base() + kChat + "/channels/c-general/uploads",
                            {{"name", "scan.pdf"}, {"size", bytes.size()}}, token);
  ASSERT_EQ(created.status, 200) << created.body;
  EXPECT_FALSE(created.data().contains("parts"));
  EXPECT_EQ(created.data()["contentType"], "application/pdf");
  std::string upload = s.base() + kChat + "/uploads/" + created.data()["token"].get<std::string>();

  Reply early = post_json(s.base() + kChat + "/channels/c-general/uploads/complete",
                          {{"token", created.data()["token"]}}, token);
  EXPECT_EQ(early.status, 400);
  Call put;
  put.method = "PUT";
  put.url = upload;
  put.token = token;
  put.body = bytes.substr(1);
  EXPECT_EQ(send(put).status, 400);  // short of the declared size
  put.body = bytes;
  EXPECT_EQ(send(put).status, 200);
  put.token = s.token_for("ana@velmo.test");
  EXPECT_EQ(send(put).status, 404);  // somebody else's upload

  Reply done = post_json(s.base() + kChat + "/channels/c-general/uploads/complete",
                         {{"token", created.data()["token"]}, {"body", "The scan"}}, token);
  ASSERT_EQ(done.status, 200) << done.body;
  EXPECT_EQ(done.data()["body"], "The scan");
  EXPECT_EQ(done.data()["file"]["size"], bytes.size());
  EXPECT_EQ(done.data()["file"]["url"],
            kChat + "/messages/" + done.data()["id"].get<std::string>() + "/file");
  Reply file = get(s.base() + done.data()["file"]["url"].get<std::string>(), token);
  EXPECT_EQ(file.body, bytes);
}

TEST(Files, PresignedPartsAreSignedCheckedAndJoined) {
  TestServer s;
  std::string token = s.token_for("ana@velmo.test");
  post_json(s.base() + "/_control/uploads", {{"partSize", 1000}, {"partThreshold", 1500}});
  std::string bytes(2500, 'x');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + i % 26);
  Reply created =
      post_json(s.base() + kChat + "/channels/c-design/uploads",
                {{"name", "mock.png"}, {"size", bytes.size()}, {"threadId", nullptr}}, token);
  ASSERT_EQ(created.status, 200) << created.body;
  json parts = created.data()["parts"];
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(created.data()["partSize"], 1000);

  Call tampered;
  tampered.method = "PUT";
  std::string url0 = parts[0];
  tampered.url = url0.substr(0, url0.size() - 1) + (url0.back() == '0' ? "1" : "0");
  tampered.body = bytes.substr(0, 1000);
  EXPECT_EQ(send(tampered).status, 403);

  json etags = json::array();
  for (std::size_t i = 0; i < parts.size(); ++i) {
    Call put;
    put.method = "PUT";
    put.url = parts[i];
    put.body = bytes.substr(i * 1000, 1000);
    Reply r = send(put);
    ASSERT_EQ(r.status, 200) << r.body;
    ASSERT_EQ(r.headers["etag"].front(), '"');
    etags.push_back({{"n", i + 1}, {"etag", r.headers["etag"]}});
  }
  json wrong = etags;
  wrong[1]["etag"] = "\"nope\"";
  EXPECT_EQ(post_json(s.base() + kChat + "/channels/c-design/uploads/complete",
                      {{"token", created.data()["token"]}, {"parts", wrong}}, token)
                .status,
            400);
  Reply done = post_json(s.base() + kChat + "/channels/c-design/uploads/complete",
                         {{"token", created.data()["token"]}, {"parts", etags}}, token);
  ASSERT_EQ(done.status, 200) << done.body;
  Reply file = get(s.base() + done.data()["file"]["url"].get<std::string>(), token);
  EXPECT_EQ(file.body, bytes);
}

TEST(Files, UploadsRefuseWhatMayNotBeShared) {
  TestServer s;
  std::string token = s.token_for("ana@velmo.test");
  const struct {
    std::string name;
    long long size;
    std::string message;
  } cases[] = {
      {"tool.exe", 10,
       ".exe files can't be shared in chat — work files only: pictures, documents, design files, "
       "archives, video and sound."},
      {"README", 10,
       "Files without an extension can't be shared in chat — work files only: pictures, documents, "
       "design files, archives, video and sound."},
      {"empty.txt", 0, "empty.txt is empty."},
      {"film.mp4", 629145600, "film.mp4 is 600.0 MB — files up to 500 MB."},
  };
  for (const auto& c : cases) {
    Reply r = post_json(s.base() + kChat + "/channels/c-general/uploads",
                        {{"name", c.name}, {"size", c.size}}, token);
    EXPECT_EQ(r.status, 400) << c.name;
    EXPECT_EQ(r.json_body()["message"], c.message);
  }
  Reply ok = post_json(s.base() + kChat + "/channels/c-general/uploads",
                       {{"name", "a.txt"}, {"size", 3}}, token);
  Call del;
  del.method = "DELETE";
  del.url = s.base() + kChat + "/uploads/" + ok.data()["token"].get<std::string>();
  del.token = token;
  EXPECT_EQ(send(del).status, 200);
  EXPECT_EQ(send(del).status, 404);
}

}  // namespace
}  // namespace devserver::test
