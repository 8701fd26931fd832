// A generated history for tests and benchmarks: runs of one sender within
// minutes, gaps that cross days, edits with their history, reactions, and
// long and multi-line texts. The same request gives the same history.
#include <array>
#include <chrono>

#include "../app.hpp"
#include "../views.hpp"

namespace devserver {

namespace {

constexpr int kMaxFill = 20000;

const std::array<const char*, 12> kLines = {
    "Morning! Coffee is on in the galley.",
    "The ferry schedule changed again, see the board.",
    "Can someone check the buoy lights before dusk?",
    "Pushed the fix for the harbour map tiles.",
    "Lunch at the pier at noon?",
    "**Reminder:** the crane inspection is on Thursday.",
    "Tide tables for next week are in the shared folder.",
    "I'll be on the water until three, ping me after.",
    "Who has the keys to the boat shed?",
    "Thanks, that worked :)",
    "The new dock lines arrived, `42` of them.",
    "Radio check at 16:00 on channel 9.",
};

// A small deterministic generator, so a run can be repeated exactly.
struct Lcg {
  std::uint64_t state;
  std::uint32_t next() {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::uint32_t>(state >> 33);
  }
  int below(int n) { return static_cast<int>(next() % static_cast<std::uint32_t>(n)); }
};

std::string text_for(int i, Lcg& rng) {
  std::string text = kLines[static_cast<std::size_t>(rng.below(static_cast<int>(kLines.size())))];
  if (i % 11 == 5) {
    text += "\nSecond line with the details.\nAnd a third, to be sure.";
  } else if (i % 17 == 3) {
    std::string long_text;
    for (int k = 0; k < 12; ++k)
      long_text += std::string(kLines[static_cast<std::size_t>(k)]) + " ";
    text = long_text;
  }
  return "#" + std::to_string(i + 1) + " " + text;
}

}  // namespace

json fill_history(App& app, Workspace& ws, const json& body) {
  Store& s = app.store;
  std::string channel_id = str_field(body, "channelId");
  auto it = s.channels.find(channel_id);
  if (it == s.channels.end() || it->second.workspace_id != ws.id) not_found("No such channel.");
  Channel& c = it->second;
  int count = body.value("count", 0);
  if (count < 1 || count > kMaxFill) bad_request("Fill between 1 and 20000 messages.");

  if (auto reader = opt_str(body, "readerId"); reader && !s.is_member(c, *reader))
    not_found("The reader is not in that channel.");
  std::vector<std::string> senders = c.member_ids;
  if (senders.empty()) bad_request("The channel has nobody in it.");

  // The history ends a minute before the conversation's oldest message.
  TimePoint end = Clock::now();
  for (const auto& id : c.message_ids)
    if (const Message* m = s.message(id))
      if (auto t = parse_iso(m->created_at); t && *t < end) end = *t;
  end -= std::chrono::minutes(1);

  // Walk backwards from the end, choosing runs and gaps, then lay the messages out oldest first.
  Lcg rng{static_cast<std::uint64_t>(count) * 2654435761ULL + 17};
  std::vector<TimePoint> times(static_cast<std::size_t>(count));
  std::vector<std::string> who(static_cast<std::size_t>(count));
  TimePoint t = end;
  int run_left = 0;
  std::string sender;
  for (int i = count - 1; i >= 0; --i) {
    if (run_left == 0) {
      sender = senders[static_cast<std::size_t>(rng.below(static_cast<int>(senders.size())))];
      run_left = 1 + rng.below(4);
      t -= std::chrono::minutes(7 + rng.below(80));
    } else {
      t -= std::chrono::seconds(30 + rng.below(200));
    }
    --run_left;
    times[static_cast<std::size_t>(i)] = t;
    who[static_cast<std::size_t>(i)] = sender;
  }

  std::vector<std::string> ids;
  ids.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    Message m;
    m.id = s.new_id("m");
    m.workspace_id = ws.id;
    m.channel_id = c.id;
    m.sender_id = who[static_cast<std::size_t>(i)];
    m.created_at = iso_time(times[static_cast<std::size_t>(i)]);
    m.body = text_for(i, rng);
    if (i % 7 == 2) {
      m.edits.push_back(
          {{"editedAt", m.created_at}, {"body", "first draft of #" + std::to_string(i + 1)}});
      m.edited_at = iso_time(times[static_cast<std::size_t>(i)] + std::chrono::seconds(20));
    }
    if (i % 5 == 1) {
      Reaction r{"👍", {}};
      for (std::size_t k = 0; k < senders.size() && k <= static_cast<std::size_t>(i % 3); ++k)
        r.users.push_back(senders[k]);
      m.reactions.push_back(std::move(r));
    }
    ids.push_back(m.id);
    std::string id = m.id;
    s.messages[id] = std::move(m);
  }
  c.message_ids.insert(c.message_ids.begin(), ids.begin(), ids.end());

  json out = {{"count", count}, {"first", ids.front()}, {"last", ids.back()}};
  // The reader's read position: this many top-level messages of others at the end stay unread.
  if (auto reader = opt_str(body, "readerId")) {
    int unread = std::max(0, body.value("unreadFromEnd", 0));
    std::vector<const Message*> top;
    for (const auto& id : c.message_ids)
      if (const Message* m = s.message(id); m && m->thread_id.empty() && !m->deleted)
        top.push_back(m);
    std::size_t at = top.size();  // the first unread message; top.size() when none is
    for (int others = 0; at > 0 && others < unread;)
      if (top[--at]->sender_id != *reader) ++others;
    c.members[*reader].last_read_at = at > 0 ? top[at - 1]->created_at : "";
    out["lastReadAt"] = c.members[*reader].last_read_at;
  }
  return out;
}

}  // namespace devserver
