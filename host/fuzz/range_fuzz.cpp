// The "range" header rules of the media scheme. The first byte picks the
// size of a file on disk (0 to 255 bytes, so the edges are hit often); the
// rest is the header. An accepted range is answered from inside the file,
// and what the pass-through forwards is a header the service can take.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "commands/media/scheme.hpp"
#include "framework/text.hpp"
#include "fuzz_check.hpp"

namespace {

const std::string* find_header(const velmo::SchemeResponse& r, const std::string& name) {
  for (const auto& [key, value] : r.headers)
    if (key == name) return &value;
  return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string file(data[0], '\0');
  for (std::size_t i = 0; i < file.size(); ++i) file[i] = static_cast<char>('a' + i % 26);
  const std::string header(reinterpret_cast<const char*>(data) + 1, size - 1);

  const std::optional<velmo::ByteRange> range = velmo::parse_byte_range(&header);
  if (range) {
    FUZZ_CHECK(!range->end || *range->end >= range->start);
    FUZZ_CHECK(range->last_wanted() >= range->start);
  }

  // The disk cache reads exactly the span the scheme names, and answers it.
  const auto [first, count] = velmo::disk_hit_span(range, file.size());
  FUZZ_CHECK(first <= file.size() && count <= file.size() - first);
  velmo::SchemeResponse answer = velmo::disk_hit_head("video/mp4", file.size(), range);
  answer.body = file.substr(first, count);
  const std::string* length = find_header(answer, "content-length");
  if (!range) {
    FUZZ_CHECK(answer.status == 200 && answer.body == file);
  } else if (answer.status == 206) {
    FUZZ_CHECK(range->start < file.size());
    FUZZ_CHECK(!answer.body.empty() && range->start + answer.body.size() <= file.size());
    FUZZ_CHECK(answer.body == file.substr(range->start, answer.body.size()));
    FUZZ_CHECK(answer.body.size() - 1 <= range->last_wanted() - range->start);
    const std::string last = std::to_string(range->start + answer.body.size() - 1);
    FUZZ_CHECK(*find_header(answer, "content-range") == "bytes " + std::to_string(range->start) +
                                                            "-" + last + "/" +
                                                            std::to_string(file.size()));
  } else {
    FUZZ_CHECK(answer.status == 416 && range->start >= file.size() && answer.body.empty());
  }
  FUZZ_CHECK(!length || *length == std::to_string(answer.body.size()));

  if (auto forwarded = velmo::forwarded_range(&header)) {
    FUZZ_CHECK(forwarded->rfind("bytes=", 0) == 0 && velmo::is_visible_ascii(*forwarded));
    FUZZ_CHECK(forwarded->find_first_of("\r\n") == std::string::npos);
    // An open range goes out closed, with the span the scheme serves.
    if (range && !range->end) FUZZ_CHECK(velmo::parse_byte_range(&*forwarded)->end);
  }
  return 0;
}
