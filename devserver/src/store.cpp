#include "store.hpp"

namespace devserver {

void Store::clear() {
  users.clear();
  user_by_email.clear();
  profiles.clear();
  avatars.clear();
  sessions.clear();
  codes.clear();
  tickets.clear();
  workspaces.clear();
  workspace_order.clear();
  channels.clear();
  messages.clear();
  saved.clear();
  preferences.clear();
  thread_reads.clear();
  scheduled.clear();
  reminders.clear();
  activity.clear();
  uploads.clear();
  link_previews.clear();
  next_id = 1;
}

User* Store::user(const std::string& id) {
  auto it = users.find(id);
  return it == users.end() ? nullptr : &it->second;
}

User& Store::user_for_email(const std::string& email) {
  std::string key = to_lower(email);
  if (auto it = user_by_email.find(key); it != user_by_email.end()) return users[it->second];
  std::string local = email.substr(0, email.find('@'));
  std::string name;
  bool upper = true;
  for (char c : local) {
    if (c == '.' || c == '_' || c == '-' || c == '+') {
      if (!name.empty() && name.back() != ' ') name.push_back(' ');
      upper = true;
      continue;
    }
    name.push_back(upper && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
    upper = false;
  }
  while (!name.empty() && name.back() == ' ') name.pop_back();
  if (name.size() < 2) name = "New teammate";
  User u{new_id("u"), email, name};
  user_by_email[key] = u.id;
  profiles[u.id] = Profile{};
  return users[u.id] = u;
}

Workspace* Store::workspace(const std::string& id) {
  auto it = workspaces.find(id);
  return it == workspaces.end() ? nullptr : &it->second;
}

Channel* Store::channel(const std::string& id) {
  auto it = channels.find(id);
  return it == channels.end() ? nullptr : &it->second;
}

Message* Store::message(const std::string& id) {
  auto it = messages.find(id);
  return it == messages.end() ? nullptr : &it->second;
}

Preferences& Store::prefs(const std::string& workspace_id, const std::string& user_id) {
  auto [it, inserted] = preferences.try_emplace(workspace_id + "/" + user_id);
  if (inserted) it->second.prefs = default_preferences();
  return it->second;
}

bool Store::can_see(const Channel& c, const std::string& user_id) const {
  if (is_member(c, user_id)) return true;
  if (c.kind != "channel" || c.is_private) return false;
  auto ws = workspaces.find(c.workspace_id);
  return ws != workspaces.end() && ws->second.members.count(user_id) != 0;
}

void Store::add_member(Channel& c, const std::string& user_id, const std::string& role) {
  if (c.members.count(user_id)) return;
  c.member_ids.push_back(user_id);
  Membership m;
  m.role = role;
  m.last_read_at = now_iso();
  c.members[user_id] = m;
}

void Store::remove_member(Channel& c, const std::string& user_id) {
  c.members.erase(user_id);
  std::erase(c.member_ids, user_id);
}

Message& Store::add_message(Message m) {
  if (m.id.empty()) m.id = new_id("m");
  if (m.created_at.empty()) m.created_at = now_iso();
  Channel& c = channels.at(m.channel_id);
  m.workspace_id = c.workspace_id;
  c.message_ids.push_back(m.id);
  if (!m.thread_id.empty()) {
    if (Message* parent = message(m.thread_id)) {
      parent->reply_count += 1;
      if (std::find(parent->reply_users.begin(), parent->reply_users.end(), m.sender_id) ==
          parent->reply_users.end())
        parent->reply_users.push_back(m.sender_id);
      parent->last_reply_at = m.created_at;
    }
  }
  std::string id = m.id;
  return messages[id] = std::move(m);
}

json default_preferences() {
  return json{
      {"availability",
       {{"workingHours", false},
        {"days", "weekdays"},
        {"start", "09:00"},
        {"end", "17:30"},
        {"customDays", json::array({1, 2, 3, 4, 5})},
        {"timezone", nullptr},
        {"autoFocus", true},
        {"autoAfterHours", false}}},
      {"notifications",
       {{"level", "mentions"},
        {"threads", true},
        {"reactions", true},
        {"keywords", json::array()},
        {"sound", "chime"},
        {"preview", true},
        {"velmoInvites", true}}},
      {"navigation",
       {{"sort", "recent"}, {"unreadsOnTop", false}, {"dmCount", 15}, {"starred", json::array()}}},
      {"appearance",
       {{"theme", "system"}, {"density", "comfortable"}, {"fontScale", 100}, {"clock24", true}}},
      {"messages",
       {{"names", "full"}, {"emoticons", true}, {"enterSends", true}, {"inlineMedia", true}}},
      {"read", {{"openAt", "oldest_unread"}, {"markOnOpen", true}}},
      {"status", {{"away", false}, {"emoji", nullptr}, {"text", ""}, {"until", nullptr}}},
  };
}

void merge_preferences(json& prefs, const json& patch) {
  for (auto& [section, fields] : patch.items()) {
    if (!fields.is_object()) continue;
    if (!prefs.contains(section) || !prefs[section].is_object()) prefs[section] = json::object();
    for (auto& [field, value] : fields.items()) prefs[section][field] = value;
  }
}

Workspace& Store::add_workspace(const std::string& name, const std::string& owner_id) {
  Workspace ws;
  ws.id = new_id("ws");
  ws.name = name;
  ws.slug = ws.id;
  ws.member_ids.push_back(owner_id);
  ws.members[owner_id] = WorkspaceMember{"owner", std::nullopt, 3};
  Channel c;
  c.id = new_id("c");
  c.workspace_id = ws.id;
  c.name = "general";
  c.is_default = true;
  c.created_by = owner_id;
  c.created_at = now_iso();
  add_member(c, owner_id, "admin");
  ws.channel_ids.push_back(c.id);
  channels[c.id] = c;
  workspace_order.push_back(ws.id);
  return workspaces[ws.id] = ws;
}

void Store::join_workspace(Workspace& ws, const std::string& user_id) {
  if (ws.members.count(user_id)) return;
  ws.member_ids.push_back(user_id);
  ws.members[user_id] = WorkspaceMember{};
  for (auto& cid : ws.channel_ids) {
    Channel& c = channels[cid];
    if (c.is_default) add_member(c, user_id);
  }
}

}  // namespace devserver
