// The demo workspace: a few people, channels, a DM, a group, messages with a
// picture, a PDF and a text file, a thread and a poll.
#include "app.hpp"
#include "content_types.hpp"

namespace devserver {

namespace {

struct SeedPerson {
  const char *id, *email, *name, *role, *title;
  int level;
  const char* timezone;
};

const SeedPerson kPeople[] = {
    {"u-ana", "ana@velmo.test", "Ana Lindqvist", "owner", "Product lead", 3, "Europe/Stockholm"},
    {"u-ben", "ben@velmo.test", "Ben Okafor", "admin", "Engineer", 2, "Europe/London"},
    {"u-chloe", "chloe@velmo.test", "Chloé Martin", "member", "Designer", 1, "Europe/Paris"},
    {"u-dev", "dev@velmo.test", "Dev Patel", "member", "Support", 1, "Asia/Kolkata"},
    {"u-eli", "eli@velmo.test", "Eli Novak", "member", nullptr, 0, "America/New_York"},
};

}  // namespace

void load_seed(Store& s, const std::string& data_dir) {
  TimePoint clock = Clock::now() - std::chrono::hours(48);
  auto next_time = [&](int minutes) {
    clock += std::chrono::minutes(minutes);
    return iso_time(clock);
  };

  Workspace ws;
  ws.id = "ws-harbour";
  ws.name = "Harbour Crew";
  ws.slug = "harbour";
  for (const auto& p : kPeople) {
    s.users[p.id] = User{p.id, p.email, p.name};
    s.user_by_email[p.email] = p.id;
    Profile profile;
    profile.timezone = p.timezone;
    profile.designation = p.title ? p.title : "";
    s.profiles[p.id] = profile;
    ws.member_ids.push_back(p.id);
    ws.members[p.id] = WorkspaceMember{
        p.role, p.title ? std::optional<std::string>(p.title) : std::nullopt, p.level};
  }
  s.profiles["u-ana"].phone = "+46 70 123 45 67";
  s.profiles["u-ana"].show_phone = true;
  s.profiles["u-ana"].location_city = "Gothenburg";
  s.profiles["u-ana"].location_country = "Sweden";

  std::string created = iso_time(clock - std::chrono::hours(24 * 30));
  auto channel = [&](const char* id, const char* kind, const char* name, const char* topic,
                     bool is_private, std::vector<std::string> members) -> Channel& {
    Channel c;
    c.id = id;
    c.workspace_id = ws.id;
    c.kind = kind;
    if (name) c.name = name;
    if (topic) c.topic = topic;
    c.is_private = is_private;
    c.created_by = members.front();
    c.created_at = created;
    for (std::size_t i = 0; i < members.size(); ++i) {
      Membership m;
      m.role = i == 0 ? "admin" : "member";
      m.last_read_at = created;
      c.members[members[i]] = m;
      c.member_ids.push_back(members[i]);
    }
    ws.channel_ids.push_back(id);
    return s.channels[id] = c;
  };
  std::vector<std::string> everybody = ws.member_ids;
  channel("c-general", "channel", "general", "Everything the crew should know", false, everybody)
      .is_default = true;
  channel("c-design", "channel", "design", "Pictures, mock-ups and critique", false,
          {"u-chloe", "u-ana", "u-ben"});
  channel("c-random", "channel", "random", nullptr, false, {"u-ben", "u-dev", "u-eli"});
  channel("c-launch", "channel", "launch", "Release 0.5 — private until it ships", true,
          {"u-ana", "u-ben", "u-dev"});
  channel("c-old", "channel", "old-harbour", "Archived planning", false, {"u-ana", "u-ben"})
      .archived = true;
  channel("d-ana-ben", "dm", nullptr, nullptr, true, {"u-ana", "u-ben"});
  channel("d-crew3", "dm", nullptr, nullptr, true, {"u-ana", "u-chloe", "u-dev"});
  channel("d-ana", "dm", nullptr, nullptr, true, {"u-ana"});
  s.workspace_order.push_back(ws.id);
  s.workspaces[ws.id] = ws;

  auto file = [&](const std::string& name) {
    auto bytes = read_file(data_dir + "/seed/" + name);
    return StoredFile{name, content_type_for(name),
                      std::make_shared<const std::string>(bytes.value_or(""))};
  };
  auto post = [&](const char* id, const char* channel_id, const char* sender,
                  std::optional<std::string> body, int minutes) -> Message& {
    Message m;
    m.id = id;
    m.channel_id = channel_id;
    m.sender_id = sender;
    m.body = std::move(body);
    m.created_at = next_time(minutes);
    return s.add_message(std::move(m));
  };

  post("m-welcome", "c-general", "u-ana", "Welcome to the Harbour Crew workspace, everyone!", 0);
  post("m-standup", "c-general", "u-ben", "Stand-up moves to 09:30 from Monday. <!channel>", 30);
  post("m-thread", "c-general", "u-chloe", "Which colour should the new buoy icon be?", 45);
  {
    Message r;
    r.id = "m-reply1";
    r.channel_id = "c-general";
    r.thread_id = "m-thread";
    r.sender_id = "u-ana";
    r.body = "Signal yellow, like the brand.";
    r.created_at = next_time(3);
    s.add_message(std::move(r));
    r = Message{};
    r.id = "m-reply2";
    r.channel_id = "c-general";
    r.thread_id = "m-thread";
    r.sender_id = "u-dev";
    r.body = "+1 for yellow. <@u-chloe> can you share a mock-up?";
    r.created_at = next_time(4);
    s.add_message(std::move(r));
  }
  {
    Message& m = post("m-photo", "c-general", "u-chloe", "The harbour at dawn", 60);
    m.file = file("harbour.png");
    m.reactions.push_back({"🌅", {"u-ana", "u-ben"}});
  }
  {
    Message& m = post("m-poll", "c-general", "u-ben", "Team lunch on Friday?", 20);
    m.kind = "poll";
    Poll p;
    p.question = "Team lunch on Friday?";
    p.options = {{"o1", "Fish market"}, {"o2", "Pizza on the pier"}, {"o3", "Skip this week"}};
    p.votes["u-ana"] = {"o1"};
    p.votes["u-dev"] = {"o2"};
    m.poll = p;
  }
  post("m-link", "c-general", "u-dev", "Release notes draft: https://docs.velmo.test/releases/0.5",
       15);
  {
    Message& m = post("m-pdf", "c-design", "u-ana", "The quarterly brief, for Thursday.", 30);
    m.file = file("harbour-brief.pdf");
  }
  post("m-design2", "c-design", "u-chloe", "Mock-ups coming this afternoon.", 10);
  {
    Message& m = post("m-text", "c-launch", "u-ben", "Checklist for the release.", 25);
    m.file = file("release-notes.txt");
    m.pinned = std::make_pair(std::string("u-ana"), iso_time(clock));
  }
  post("m-random", "c-random", "u-eli", "Anyone seen the ferry timetable?", 10);
  post("m-dm1", "d-ana-ben", "u-ben", "Got a minute for the release plan?", 40);
  post("m-dm2", "d-ana-ben", "u-ana", "Sure, after lunch.", 2);
  post("m-group", "d-crew3", "u-dev", "Support queue is quiet today.", 30);
  post("m-note", "d-ana", "u-ana", "Remember: renew the harbour permit.", 5);

  // Everybody has read up to the seed, but for the last hour.
  std::string read_until = iso_time(Clock::now() - std::chrono::hours(6));
  for (auto& [id, c] : s.channels)
    for (auto& [uid, m] : c.members) m.last_read_at = std::min(read_until, iso_time(clock));
  for (const auto& uid : s.channels["c-general"].member_ids)
    s.thread_reads[uid + "/m-thread"] = iso_time(clock);
  s.saved["u-ana"] = {"m-pdf"};
  // Nothing reaches outside addresses, so the seeded docs link has a canned preview.
  s.link_previews["https://docs.velmo.test/releases/0.5"] = {
      {"siteName", "Velmo Docs"},
      {"title", "Release notes 0.5"},
      {"description", "What changes for the crew in the next release."}};
  s.next_id = 1000;
}

bool generate_workspace(Store& s, const std::string& workspace_id, int conversations, int people) {
  Workspace* ws = s.workspace(workspace_id);
  if (!ws) return false;
  std::string at = now_iso();
  for (int i = 0; i < people; ++i) {
    std::string id = s.new_id("u-gen");
    std::string email = id + "@velmo.test";
    s.users[id] = User{id, email, "Crew member " + std::to_string(i + 1)};
    s.user_by_email[email] = id;
    s.profiles[id] = Profile{};
    ws->member_ids.push_back(id);
    ws->members[id] = WorkspaceMember{};
  }
  for (int i = 0; i < conversations; ++i) {
    Channel c;
    c.id = s.new_id("c-gen");
    c.workspace_id = ws->id;
    c.name = "crew-" + std::to_string(i + 1);
    c.topic = "Generated conversation " + std::to_string(i + 1);
    c.created_by = ws->member_ids.front();
    c.created_at = at;
    for (const auto& uid : ws->member_ids) {
      Membership m;
      m.last_read_at = at;
      c.members[uid] = m;
      c.member_ids.push_back(uid);
    }
    ws->channel_ids.push_back(c.id);
    std::string id = c.id;
    s.channels[id] = std::move(c);
    Message m;
    m.channel_id = id;
    m.sender_id = ws->member_ids[static_cast<std::size_t>(i) % ws->member_ids.size()];
    m.body = "Status of " + *s.channels[id].name + ": all hands on deck.";
    s.add_message(std::move(m));
  }
  return true;
}

}  // namespace devserver
