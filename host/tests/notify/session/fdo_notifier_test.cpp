#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "os/linux/fdo_notifier.hpp"
#include "tests/shell/notification_server.hpp"
#include "tests/shell/session.hpp"

namespace velmo {
namespace {

using linux_host::FdoNotifier;
using session::NotificationServer;
using session::wait_until;

// What a notice's owner was told.
struct Seen {
  std::vector<std::string> activations;  // the tokens
  int closed = 0;
  std::vector<Failure> answers;  // what the desktop answered to showing it
};

class DesktopNotifier : public ::testing::Test {
 protected:
  using Id = velmo::Notifier::Id;

  void SetUp() override {
    client = session::connect_session_bus();
    stranger = session::connect_session_bus();
    ASSERT_NE(client, nullptr) << "no session bus: run under with-session.sh";
    notifier = std::make_unique<FdoNotifier>(
        client, FdoNotifier::Identity{"Velmo", "com.torvane.velmo", "com.torvane.velmo"});
  }
  void TearDown() override {
    notifier.reset();
    servers.clear();
    for (GDBusConnection* bus : connections) close_bus(bus);
    close_bus(client);
    close_bus(stranger);
  }
  static void close_bus(GDBusConnection* bus) {
    if (!bus) return;
    g_dbus_connection_close_sync(bus, nullptr, nullptr);
    g_object_unref(bus);
  }

  NotificationServer& start_server(std::vector<std::string> caps) {
    GDBusConnection* bus = session::connect_session_bus();
    connections.push_back(bus);
    servers.push_back(std::make_unique<NotificationServer>(bus, std::move(caps)));
    NotificationServer& server = *servers.back();
    EXPECT_TRUE(wait_until([&] { return server.owns_name() || server.lost_name(); }));
    return server;
  }

  Id show(const std::string& title, const std::string& body, Seen& seen) {
    NoticeEvents events;
    events.activated = [&seen](const std::string& token) { seen.activations.push_back(token); };
    events.closed = [&seen] { ++seen.closed; };
    events.answered = [&seen](const Failure& f) { seen.answers.push_back(f); };
    return notifier->show({title, body}, std::move(events));
  }

  // Shows a notice and waits until the server has answered its Notify.
  std::uint32_t shown(NotificationServer& server, Seen& seen, const std::string& body = "b") {
    auto before = server.notifies().size();
    auto id = show("t", body, seen);
    EXPECT_TRUE(wait_until([&] { return notifier->server_id(id).has_value() || seen.closed; }));
    EXPECT_EQ(server.notifies().size(), before + 1);
    return notifier->server_id(id).value_or(0);
  }

  GDBusConnection* client = nullptr;
  GDBusConnection* stranger = nullptr;
  std::vector<GDBusConnection*> connections;
  std::vector<std::unique_ptr<NotificationServer>> servers;
  std::unique_ptr<FdoNotifier> notifier;
};

TEST_F(DesktopNotifier, NotifyCarriesTheNoticeAndItsHints) {
  NotificationServer& server = start_server({"actions", "body"});
  Seen seen;
  std::uint32_t id = shown(server, seen, "Lunch at 12?");
  ASSERT_EQ(server.notifies().size(), 1u);
  const auto& n = server.notifies()[0];
  EXPECT_EQ(n.id, id);
  EXPECT_EQ(n.app_name, "Velmo");
  EXPECT_EQ(n.replaces_id, 0u);
  EXPECT_EQ(n.app_icon, "com.torvane.velmo");
  EXPECT_EQ(n.summary, "t");
  EXPECT_EQ(n.body, "Lunch at 12?");
  EXPECT_EQ(n.actions, (std::vector<std::string>{"default", "Open"}));
  EXPECT_EQ(n.hints,
            (nlohmann::json{{"desktop-entry", "com.torvane.velmo"}, {"suppress-sound", true}}));
  EXPECT_EQ(n.expire_timeout, -1);
  EXPECT_EQ(seen.closed, 0);
  // The capabilities are asked once per server.
  shown(server, seen);
  EXPECT_EQ(server.capability_calls(), 1);
}

TEST_F(DesktopNotifier, EscapesTheBodyExactlyWhenTheServerRendersMarkup) {
  const std::string body = "Lunch at 12? <b>&</b> <a href=\"x\">y</a> > z &amp;";
  struct Case {
    std::vector<std::string> caps;
    std::string want;
  } cases[] = {
      {{"actions", "body", "body-markup", "body-hyperlinks"},
       "Lunch at 12? &lt;b&gt;&amp;&lt;/b&gt; &lt;a href=\"x\"&gt;y&lt;/a&gt; &gt; z &amp;amp;"},
      {{"actions", "body"}, body},
      {{}, body},
  };
  for (const auto& c : cases) {
    NotificationServer& server = start_server(c.caps);
    Seen seen;
    shown(server, seen, body);
    ASSERT_FALSE(server.notifies().empty());
    EXPECT_EQ(server.notifies().back().body, c.want);
    EXPECT_EQ(server.notifies().back().summary, "t");
    server.release_name();
    ASSERT_TRUE(wait_until([&] { return seen.closed == 1; }));
  }
}

TEST_F(DesktopNotifier, TextsReachTheBusAsValidUtf8OfBoundedLength) {
  NotificationServer& server = start_server({"body"});
  Seen seen;
  auto id = show("Ana\xff", std::string(5000, 'x'), seen);
  ASSERT_TRUE(wait_until([&] { return notifier->server_id(id).has_value(); }));
  const auto& n = server.notifies().back();
  EXPECT_EQ(n.summary, "Ana\uFFFD");
  EXPECT_EQ(g_utf8_strlen(n.body.c_str(), -1), FdoNotifier::kMaxBody);
  EXPECT_EQ(n.body.substr(n.body.size() - 3), "\u2026");
}

TEST_F(DesktopNotifier, OnlyTheOwnerAndOnlyOurIdsCount) {
  NotificationServer& server = start_server({"actions"});
  Seen seen, other;
  std::uint32_t id = shown(server, seen);
  std::uint32_t other_id = shown(server, other);
  // A stranger on the bus, an id we never got, and an action that is not
  // the default change nothing; each is followed by one that counts for
  // the other notice, so all have arrived when it has.
  NotificationServer::emit(stranger, "ActionInvoked", g_variant_new("(us)", id, "default"));
  server.emit_action(id + 100, "default");
  server.emit_action(id, "reply");
  NotificationServer::emit(stranger, "NotificationClosed", g_variant_new("(uu)", id, 2u));
  server.emit_action(other_id, "default");
  ASSERT_TRUE(wait_until([&] { return other.activations.size() == 1; }));
  EXPECT_TRUE(seen.activations.empty());
  EXPECT_EQ(seen.closed, 0);

  server.emit_activation_token(id, "token-7");
  server.emit_action(id, "default");
  ASSERT_TRUE(wait_until([&] { return seen.activations.size() == 1; }));
  EXPECT_EQ(seen.activations[0], "token-7");
  EXPECT_EQ(other.activations[0], "");

  server.emit_closed(id, 2);
  ASSERT_TRUE(wait_until([&] { return seen.closed == 1; }));
  // Gone: neither its action nor a second close reach anyone.
  server.emit_action(id, "default");
  server.emit_closed(id, 2);
  server.emit_closed(other_id, 1);
  ASSERT_TRUE(wait_until([&] { return other.closed == 1; }));
  EXPECT_EQ(seen.activations.size(), 1u);
  EXPECT_EQ(seen.closed, 1);
}

TEST_F(DesktopNotifier, ClosingANoticeClosesItOnTheServerWithoutAnEvent) {
  NotificationServer& server = start_server({"actions"});
  Seen seen;
  auto handle = show("t", "b", seen);
  ASSERT_TRUE(wait_until([&] { return notifier->server_id(handle).has_value(); }));
  std::uint32_t id = *notifier->server_id(handle);
  notifier->close(handle);
  ASSERT_TRUE(wait_until([&] { return !server.closes().empty(); }));
  EXPECT_EQ(server.closes(), std::vector<std::uint32_t>{id});

  // Closed while its Notify call is still out: closed once the id is known.
  Seen early;
  auto quick = show("t", "b", early);
  notifier->close(quick);
  ASSERT_TRUE(wait_until([&] { return server.closes().size() == 2; }));
  EXPECT_EQ(server.closes()[1], server.notifies().back().id);
  // The server's NotificationClosed that follows tells nobody.
  Seen probe;
  shown(server, probe);
  EXPECT_EQ(seen.closed, 0);
  EXPECT_EQ(early.closed, 0);
}

TEST_F(DesktopNotifier, NoServerThenOne) {
  Seen dropped;
  show("t", "b", dropped);
  ASSERT_TRUE(wait_until([&] { return dropped.closed == 1; }));
  EXPECT_TRUE(dropped.activations.empty());
  // Answered once, before it closed: the desktop has no notification service.
  EXPECT_EQ(dropped.answers, std::vector<Failure>{std::string(NO_NOTIFICATION_SERVICE)});

  NotificationServer& server = start_server({"actions"});
  Seen seen;
  std::uint32_t id = shown(server, seen);
  EXPECT_EQ(seen.answers, std::vector<Failure>{std::nullopt});
  server.emit_action(id, "default");
  EXPECT_TRUE(wait_until([&] { return seen.activations.size() == 1; }));
}

// What the desktop can do, as the Notifications preferences ask: a server
// that owns the name can show notices; once it has left nobody can, as the
// session's bus starts no notification service of its own.
TEST_F(DesktopNotifier, TellsWhetherTheDesktopHasANotificationService) {
  auto service = [&] {
    std::optional<bool> said;
    notifier->check_service([&](bool answer) { said = answer; });
    EXPECT_TRUE(wait_until([&] { return said.has_value(); }));
    return said.value_or(false);
  };
  EXPECT_FALSE(service());
  NotificationServer& server = start_server({"actions"});
  // At once, whether or not the notifier's own watch has told of the owner yet.
  EXPECT_TRUE(service());
  server.release_name();
  EXPECT_TRUE(wait_until([&] { return !service(); }));
}

TEST_F(DesktopNotifier, AServerThatLeavesTakesItsNoticesAndTheNextGoesToTheNewOwner) {
  NotificationServer& first = start_server({"actions"});
  Seen old;
  std::uint32_t old_id = shown(first, old);
  first.release_name();
  ASSERT_TRUE(wait_until([&] { return old.closed == 1; }));

  NotificationServer& second = start_server({"actions", "body-markup"});
  Seen seen;
  std::uint32_t id = shown(second, seen, "<i>");
  EXPECT_EQ(second.notifies().back().body, "&lt;i&gt;");
  EXPECT_EQ(id, old_id);  // both servers count from the same number
  // The old server is a stranger now, even for an id that exists again.
  first.emit_action(id, "default");
  second.emit_action(id + 1, "default");
  Seen probe;
  std::uint32_t probe_id = shown(second, probe);
  second.emit_action(probe_id, "default");
  ASSERT_TRUE(wait_until([&] { return probe.activations.size() == 1; }));
  EXPECT_TRUE(seen.activations.empty());
  EXPECT_TRUE(old.activations.empty());
}

TEST_F(DesktopNotifier, KeepsABoundedNumberOpen) {
  NotificationServer& server = start_server({"actions"});
  std::vector<Seen> seen(FdoNotifier::kMaxOpen + 1);
  std::vector<Id> ids;
  for (auto& s : seen) ids.push_back(show("t", "b", s));
  ASSERT_TRUE(wait_until([&] { return notifier->server_id(ids.back()).has_value(); }));
  EXPECT_EQ(seen.front().closed, 1);
  EXPECT_FALSE(notifier->server_id(ids.front()));
  for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_EQ(seen[i].closed, 0) << i;
  EXPECT_EQ(server.notifies().size(), FdoNotifier::kMaxOpen);
}

}  // namespace
}  // namespace velmo
