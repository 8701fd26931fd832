// The in-memory state of the service: accounts, sessions, workspaces and chat.
// One mutex guards all of it; handlers hold it for the whole request.
#pragma once

#include "util.hpp"

#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace devserver {

using json = nlohmann::json;

struct User {
  std::string id, email, name;
};

struct Profile {
  std::string designation, pronouns, phone, location_city, location_country, bio, headline;
  std::optional<std::string> timezone, image;
  bool show_phone = false;
};

struct StoredFile {
  std::string name;
  std::string content_type;
  std::shared_ptr<const std::string> bytes;
};

struct Reaction {
  std::string emoji;
  std::vector<std::string> users;
};

struct PollOption {
  std::string id, text;
};

struct Poll {
  std::string question;
  std::vector<PollOption> options;
  bool multiple = false;
  bool closed = false;
  std::map<std::string, std::vector<std::string>> votes;  // user id -> option ids
};

struct Message {
  std::string id, client_id, workspace_id, channel_id, thread_id;  // thread_id empty: top level
  std::optional<std::string> body;
  std::string kind = "text";
  json payload;  // CallPayload / ForwardPayload; polls are built from `poll`
  std::optional<Poll> poll;
  std::optional<StoredFile> file;
  std::string sender_id;
  std::vector<Reaction> reactions;
  int reply_count = 0;
  std::vector<std::string> reply_users;
  std::string last_reply_at, edited_at, created_at;
  bool deleted = false;
  std::optional<std::pair<std::string, std::string>> pinned;  // by, at
  std::vector<json> edits;                                    // {editedAt, body}, oldest first
};

struct Membership {
  std::string role = "member";  // "admin" or "member"
  bool muted = false;
  std::string notify = "default";
  std::string last_read_at;  // empty: never read
};

struct Channel {
  std::string id, workspace_id, kind = "channel";
  std::optional<std::string> name, topic;
  bool is_private = false, archived = false, is_default = false;
  std::string created_by, created_at;
  std::vector<std::string> member_ids;  // in joining order
  std::map<std::string, Membership> members;
  std::vector<std::string> message_ids;  // every message, replies included, in order
};

struct WorkspaceMember {
  std::string role = "member";
  std::optional<std::string> title;
  int level = 0;
};

struct Workspace {
  std::string id, name, slug, timezone = "Europe/Amsterdam";
  std::vector<std::string> member_ids;
  std::map<std::string, WorkspaceMember> members;
  std::vector<std::string> channel_ids;
};

struct Preferences {
  json prefs;
  std::string paused_until, focus_until;
};

struct Scheduled {
  std::string id, workspace_id, user_id, channel_id, thread_id, body, send_at, failed_at, error;
};

struct Reminder {
  std::string id, workspace_id, user_id, message_id, remind_at;
};

struct Activity {
  std::string id, workspace_id, user_id, kind, actor_id, message_id, emoji, at;
  bool seen = false;
};

struct Upload {
  std::string token, workspace_id, channel_id, thread_id, user_id, name, content_type;
  std::uint64_t size = 0;
  std::uint64_t part_size = 0;  // 0: one streamed PUT
  std::size_t part_count = 0;
  std::string data;  // the streamed body once received
  bool received = false;
  std::map<std::size_t, std::string> parts;  // part number -> bytes
  std::map<std::size_t, std::string> etags;
  TimePoint created;
};

struct SignInCode {
  std::string user_id, challenge;
  TimePoint expires;
};

struct Ticket {
  std::string user_id, workspace_id;
  TimePoint expires;
};

struct Store {
  std::mutex mutex;

  std::map<std::string, User> users;
  std::map<std::string, std::string> user_by_email;  // lower-case address -> id
  std::map<std::string, Profile> profiles;
  std::map<std::string, StoredFile> avatars;    // user id -> picture
  std::map<std::string, std::string> sessions;  // token -> user id
  std::map<std::string, SignInCode> codes;
  std::map<std::string, Ticket> tickets;

  std::map<std::string, Workspace> workspaces;
  std::vector<std::string> workspace_order;
  std::map<std::string, Channel> channels;
  std::map<std::string, Message> messages;
  std::map<std::string, std::vector<std::string>> saved;  // user id -> message ids, newest last
  std::map<std::string, Preferences> preferences;         // workspace id + "/" + user id
  std::map<std::string, std::string> thread_reads;        // user id + "/" + parent id -> time
  std::map<std::string, Scheduled> scheduled;
  std::map<std::string, Reminder> reminders;
  std::vector<Activity> activity;
  std::map<std::string, Upload> uploads;
  std::map<std::string, json> link_previews;  // url -> canned LinkPreview

  long long next_id = 1;

  std::string new_id(const std::string& prefix) { return prefix + "-" + std::to_string(next_id++); }
  void clear();

  User* user(const std::string& id);
  User& user_for_email(const std::string& email);  // creates a new user for a new address
  Workspace* workspace(const std::string& id);
  Channel* channel(const std::string& id);
  Message* message(const std::string& id);
  Preferences& prefs(const std::string& workspace_id, const std::string& user_id);

  bool can_see(const Channel& c, const std::string& user_id) const;
  bool is_member(const Channel& c, const std::string& user_id) const {
    return c.members.count(user_id) != 0;
  }
  void add_member(Channel& c, const std::string& user_id, const std::string& role = "member");
  void remove_member(Channel& c, const std::string& user_id);
  Message& add_message(Message m);  // assigns time and id when missing; updates thread counts
  // A new workspace owned by `owner_id`, with a default "general" channel.
  Workspace& add_workspace(const std::string& name, const std::string& owner_id);
  // Adds a user to a workspace and its default channels.
  void join_workspace(Workspace& ws, const std::string& user_id);
};

json default_preferences();
// Merges {section: {field: value}} into the record, section by section.
void merge_preferences(json& prefs, const json& patch);

}  // namespace devserver
