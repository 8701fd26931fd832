#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "framework/runtime.hpp"

namespace velmo::updates {

// How one request to the release host goes. Redirects are followed, over
// http and https only, like the first request.
struct FeedRequest {
  std::chrono::seconds connect_limit{20};
  // The whole exchange, body included; zero for none.
  std::chrono::seconds total_limit{0};
  // A body that stops for this long has broken off; zero for no such limit.
  std::chrono::seconds stall_limit{0};
  // Sent when not empty; otherwise the request carries no user agent at all.
  std::string user_agent;
  std::uint64_t max_bytes = 0;
};

// How a small feed file arrived.
struct FeedReply {
  enum class End {
    whole,        // head and the whole body
    unreachable,  // no answer: no connection, refused, timed out before the head
    broken,       // the head came, the body did not come whole (or was too large)
  };
  End end = End::unreachable;
  long status = 0;
  std::string body;
};

// GET of a small file (a manifest, a change log) into memory. The awaiting
// task waits for the network without holding a thread.
Task<FeedReply> fetch_feed_file(std::string url, FeedRequest how);

// How a package download ended.
struct PackageDownload {
  enum class End {
    complete,     // status 200 and every byte it announced
    unreachable,  // no answer came
    status,       // an answer other than 200
    broken,       // the body stopped short or stalled
    too_large,    // more bytes than the bound allows
    sink_failed,  // the bytes could not be kept
    refused_url,  // not an http or https address
  };
  End end = End::unreachable;
  long status = 0;
  std::uint64_t got = 0;
};

// GET of a package. Its pieces go to `keep` in order, on the pool for
// blocking work (never on the network thread: a slow disk holds up this
// download alone), and false stops the download; after each piece the
// awaiting task reports the running count and the announced length (nullopt
// when the server sent none) to `progress`.
Task<PackageDownload> download_package(
    std::string url, FeedRequest how, std::function<bool(std::string_view)> keep,
    std::function<void(std::uint64_t got, std::optional<std::uint64_t> total)> progress);

}  // namespace velmo::updates
