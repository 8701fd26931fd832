#include "commands/updates/manifest.hpp"

#include <nlohmann/json.hpp>

#include <cstdio>

#include "commands/updates/feed_json.hpp"
#include "commands/updates/texts.hpp"
#include "framework/command.hpp"

namespace velmo::updates {
namespace {

// Reads exactly `n` digits at `pos`.
std::optional<int> digits(std::string_view s, std::size_t& pos, int n) {
  if (pos + static_cast<std::size_t>(n) > s.size()) return std::nullopt;
  int value = 0;
  for (int i = 0; i < n; ++i) {
    char c = s[pos++];
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

bool take(std::string_view s, std::size_t& pos, std::string_view any_of) {
  if (pos >= s.size() || any_of.find(s[pos]) == std::string_view::npos) return false;
  ++pos;
  return true;
}

int days_in_month(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[month - 1];
}

ManifestRead unreadable(std::string text = texts::kManifestUnreadable) {
  return ManifestRead{std::nullopt, std::move(text)};
}

}  // namespace

std::optional<std::string> format_publication_date(std::string_view s) {
  std::size_t p = 0;
  auto year = digits(s, p, 4);
  if (!year || !take(s, p, "-")) return std::nullopt;
  auto month = digits(s, p, 2);
  if (!month || !take(s, p, "-")) return std::nullopt;
  auto day = digits(s, p, 2);
  if (!day || !take(s, p, "Tt ")) return std::nullopt;
  auto hour = digits(s, p, 2);
  if (!hour || !take(s, p, ":")) return std::nullopt;
  auto minute = digits(s, p, 2);
  if (!minute || !take(s, p, ":")) return std::nullopt;
  auto second = digits(s, p, 2);
  if (!second) return std::nullopt;
  std::string fraction;
  if (take(s, p, ".")) {
    while (p < s.size() && s[p] >= '0' && s[p] <= '9') fraction += s[p++];
    if (fraction.empty() || fraction.size() > 9) return std::nullopt;
  }
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  if (fraction.empty()) fraction = "0";
  char sign = '+';
  int off_h = 0, off_m = 0;
  if (!take(s, p, "Zz")) {
    if (p >= s.size() || (s[p] != '+' && s[p] != '-')) return std::nullopt;
    sign = s[p++];
    auto h = digits(s, p, 2);
    if (!h || !take(s, p, ":")) return std::nullopt;
    auto m = digits(s, p, 2);
    if (!m) return std::nullopt;
    off_h = *h;
    off_m = *m;
  }
  if (p != s.size()) return std::nullopt;
  if (*month < 1 || *month > 12 || *day < 1 || *day > days_in_month(*year, *month) || *hour > 23 ||
      *minute > 59 || *second > 59 || off_h > 23 || off_m > 59)
    return std::nullopt;
  if (off_h == 0 && off_m == 0) sign = '+';
  char out[96];
  std::snprintf(out, sizeof out, "%04d-%02d-%02d %d:%02d:%02d.%s %c%02d:%02d:00", *year, *month,
                *day, *hour, *minute, *second, fraction.c_str(), sign, off_h, off_m);
  return std::string(out);
}

ManifestRead read_manifest(std::string_view text, std::string_view platform) {
  auto parsed = parse_feed_json(text);
  if (!parsed || !parsed->is_object()) return unreadable();
  const nlohmann::json& m = *parsed;
  auto version_field = m.find("version");
  if (version_field == m.end() || !version_field->is_string()) return unreadable();
  auto version = SemVer::parse(version_field->get<std::string>());
  if (!version) return unreadable();

  OfferedRelease offer;
  offer.version = *version;
  if (auto notes = m.find("notes"); notes != m.end() && notes->is_string())
    offer.notes = notes->get<std::string>();
  if (auto date = m.find("pub_date"); date != m.end() && date->is_string())
    offer.date = format_publication_date(date->get<std::string>());

  auto platforms = m.find("platforms");
  if (platforms == m.end() || !platforms->is_object()) return unreadable();
  auto build = platforms->find(std::string(platform));
  if (build == platforms->end()) return unreadable(texts::kNoBuildHere);
  if (!build->is_object()) return unreadable();
  auto url = build->find("url");
  auto signature = build->find("signature");
  if (url == build->end() || !url->is_string() || signature == build->end() ||
      !signature->is_string())
    return unreadable();
  offer.url = url->get<std::string>();
  offer.signature = signature->get<std::string>();
  return ManifestRead{std::move(offer), {}};
}

std::string update_info_text(const OfferedRelease& offer, const SemVer& current) {
  nlohmann::ordered_json info;
  info["version"] = offer.version.to_string();
  info["currentVersion"] = current.to_string();
  info["notes"] = offer.notes ? nlohmann::ordered_json(*offer.notes) : nullptr;
  info["date"] = offer.date ? nlohmann::ordered_json(*offer.date) : nullptr;
  return to_json_text(info);
}

}  // namespace velmo::updates
