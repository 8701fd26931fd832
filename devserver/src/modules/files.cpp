// Message files with byte ranges, and uploads: one streamed PUT, or presigned
// parts on the HTTPS listener.
#include "../app.hpp"
#include "../content_types.hpp"
#include "../views.hpp"

namespace devserver {

namespace {

struct Range {
  std::uint64_t start, end;  // inclusive
};

// One "bytes=" range. nullopt: no usable range (serve whole); `unsatisfiable` set for 416.
std::optional<Range> parse_range(const std::string& header, std::uint64_t total,
                                 bool& unsatisfiable) {
  unsatisfiable = false;
  if (header.rfind("bytes=", 0) != 0) return std::nullopt;
  std::string spec = header.substr(6);
  if (spec.find(',') != std::string::npos) return std::nullopt;
  auto dash = spec.find('-');
  if (dash == std::string::npos) return std::nullopt;
  std::string a = spec.substr(0, dash), b = spec.substr(dash + 1);
  auto number = [](const std::string& s) -> std::optional<std::uint64_t> {
    if (s.empty() || s.size() > 19 || s.find_first_not_of("0123456789") != std::string::npos)
      return std::nullopt;
    return std::stoull(s);
  };
  if (a.empty()) {  // suffix: the last N bytes
    auto n = number(b);
    if (!n) return std::nullopt;
    if (*n == 0 || total == 0) {
      unsatisfiable = true;
      return std::nullopt;
    }
    return Range{total - std::min(*n, total), total - 1};
  }
  auto start = number(a);
  if (!start) return std::nullopt;
  std::uint64_t end = total == 0 ? 0 : total - 1;
  if (!b.empty()) {
    auto e = number(b);
    if (!e || *e < *start) return std::nullopt;
    end = std::min(*e, end);
  }
  if (*start >= total) {
    unsatisfiable = true;
    return std::nullopt;
  }
  return Range{*start, end};
}

HttpResponse serve_file(const StoredFile& f, const Request& req) {
  const std::string& bytes = *f.bytes;
  std::uint64_t total = bytes.size();
  bool unsatisfiable = false;
  auto range = parse_range(req.header(http::field::range), total, unsatisfiable);
  HttpResponse res{http::status::ok, 11};
  res.set(http::field::server, "velmo-devserver");
  res.set(http::field::content_type, f.content_type);
  res.set(http::field::accept_ranges, "bytes");
  res.set(http::field::cache_control, "private, max-age=3600");
  res.set(http::field::content_disposition, content_disposition("inline", f.name));
  if (unsatisfiable) {
    res.result(http::status::range_not_satisfiable);
    res.set(http::field::content_range, "bytes */" + std::to_string(total));
  } else if (range) {
    res.result(http::status::partial_content);
    res.set(http::field::content_range, "bytes " + std::to_string(range->start) + "-" +
                                            std::to_string(range->end) + "/" +
                                            std::to_string(total));
    res.body() = bytes.substr(range->start, range->end - range->start + 1);
  } else {
    res.body() = bytes;
  }
  res.prepare_payload();
  return res;
}

std::string part_signature(App& app, const std::string& token, std::size_t n,
                           const std::string& expires) {
  return to_hex(hmac_sha256(app.storage_secret, token + "/" + std::to_string(n) + "/" + expires));
}

Upload& owned_upload(App& app, const ChatContext& ctx, const std::string& token) {
  auto it = app.store.uploads.find(token);
  if (it == app.store.uploads.end() || it->second.workspace_id != ctx.ws.id ||
      it->second.user_id != ctx.user.id)
    not_found("That upload does not exist. Start it again.");
  return it->second;
}

}  // namespace

HttpResponse serve_stored_file(const StoredFile& f, const Request& req) {
  return serve_file(f, req);
}

void add_file_routes(App& app) {
  app.router.add("GET", "/api/workspaces/{ws}/chat/messages/{id}/file", [&app](Request& req) {
    std::optional<StoredFile> file;
    {
      std::lock_guard lock(app.store.mutex);
      auto ctx = chat_context(app, req);
      Message& m = visible_message(app, ctx.ws, req.params["id"], ctx.user.id);
      if (!m.file || m.deleted) not_found("That message has no file.");
      file = m.file;
    }
    return serve_file(*file, req);
  });

  app.router.add("POST", "/api/workspaces/{ws}/chat/channels/{id}/uploads", [&app](Request& req) {
    json body = req.body_json();
    std::string name = str_field(body, "name");
    if (!body.contains("size") || !body["size"].is_number_integer() ||
        body["size"].get<long long>() < 0)
      bad_request("\"size\" must be a whole number of bytes.");
    auto size = body["size"].get<std::uint64_t>();
    auto thread = opt_str(body, "threadId");
    if (auto why = share_refusal(name, size)) fail(400, *why, "FILE_REFUSED");
    std::lock_guard lock(app.store.mutex);
    auto ctx = chat_context(app, req);
    Channel& c = visible_channel(app, ctx.ws, req.params["id"], ctx.user.id);
    if (!app.store.is_member(c, ctx.user.id)) forbidden("Join the conversation first.");
    if (c.archived) fail(403, "That channel is archived.", "ARCHIVED");
    if (thread) visible_message(app, ctx.ws, *thread, ctx.user.id);
    Upload u;
    u.token = random_token(24);
    u.workspace_id = ctx.ws.id;
    u.channel_id = c.id;
    u.thread_id = thread.value_or("");
    u.user_id = ctx.user.id;
    u.name = name;
    u.size = size;
    u.content_type = content_type_for(name);
    u.created = Clock::now();
    json target{{"token", u.token}, {"contentType", u.content_type}};
    if (size > app.part_threshold.load()) {
      u.part_size = app.part_size.load();
      u.part_count = static_cast<std::size_t>((size + u.part_size - 1) / u.part_size);
      std::string expires = iso_time(Clock::now() + std::chrono::hours(1));
      json parts = json::array();
      for (std::size_t n = 1; n <= u.part_count; ++n)
        parts.push_back("https://127.0.0.1:" + std::to_string(app.https_port.load()) + "/storage/" +
                        u.token + "/" + std::to_string(n) + "?expires=" + percent_encode(expires) +
                        "&signature=" + part_signature(app, u.token, n, expires));
      target["parts"] = parts;
      target["partSize"] = u.part_size;
    }
    app.store.uploads[u.token] = std::move(u);
    return data_response(target);
  });

  // The streamed upload: one PUT with the whole file.
  app.router.add("PUT", "/api/workspaces/{ws}/chat/uploads/{token}", [&app](Request& req) {
    std::lock_guard lock(app.store.mutex);
    auto ctx = chat_context(app, req);
    Upload& u = owned_upload(app, ctx, req.params["token"]);
    if (u.part_size) fail(409, "That upload goes in parts.", "UPLOAD_IN_PARTS");
    if (req.raw.body().size() != u.size)
      fail(400,
           "The file arrived with " + std::to_string(req.raw.body().size()) + " bytes instead of " +
               std::to_string(u.size) + ".",
           "SIZE_MISMATCH");
    u.data = std::move(req.raw.body());
    u.received = true;
    return data_response({{"token", u.token}, {"size", u.size}});
  });

  // Presigned parts: no token, the URL's signature is the authorisation.
  app.router.add("PUT", "/storage/{token}/{n}", [&app](Request& req) {
    if (!req.tls) fail(403, "Parts go over HTTPS.", "TLS_REQUIRED");
    std::string token = req.params["token"];
    std::size_t n = 0;
    try {
      n = std::stoul(req.params["n"]);
    } catch (...) {
      not_found();
    }
    std::string expires = req.query.count("expires") ? req.query["expires"] : "";
    std::string signature = req.query.count("signature") ? req.query["signature"] : "";
    if (!same_secret(signature, part_signature(app, token, n, expires)))
      fail(403, "Signature does not match.", "SIGNATURE");
    auto when = parse_iso(expires);
    if (!when || *when < Clock::now()) fail(403, "The URL has expired.", "EXPIRED");
    std::lock_guard lock(app.store.mutex);
    auto it = app.store.uploads.find(token);
    if (it == app.store.uploads.end()) not_found("No such upload.");
    Upload& u = it->second;
    if (n < 1 || n > u.part_count) not_found("No such part.");
    std::uint64_t expected = n < u.part_count ? u.part_size : u.size - u.part_size * (n - 1);
    if (req.raw.body().size() != expected)
      fail(400, "Part " + std::to_string(n) + " must be " + std::to_string(expected) + " bytes.",
           "SIZE_MISMATCH");
    std::string etag = "\"" + md5_hex(req.raw.body()) + "\"";
    u.parts[n] = std::move(req.raw.body());
    u.etags[n] = etag;
    HttpResponse res = text_response(200, "", "text/plain");
    res.set(http::field::etag, etag);
    return res;
  });

  app.router.add(
      "POST", "/api/workspaces/{ws}/chat/channels/{id}/uploads/complete", [&app](Request& req) {
        json body = req.body_json();
        std::string token = str_field(body, "token");
        auto text = opt_str(body, "body");
        std::lock_guard lock(app.store.mutex);
        auto ctx = chat_context(app, req);
        Upload& u = owned_upload(app, ctx, token);
        if (u.channel_id != req.params["id"])
          bad_request("That upload belongs to another conversation.");
        std::string bytes;
        if (u.part_size) {
          if (!body.contains("parts") || !body["parts"].is_array())
            bad_request("\"parts\" must list every part with its ETag.");
          std::map<std::size_t, std::string> given;
          for (const auto& p : body["parts"])
            given[p.at("n").get<std::size_t>()] = p.at("etag").get<std::string>();
          for (std::size_t n = 1; n <= u.part_count; ++n) {
            auto stored = u.etags.find(n);
            if (stored == u.etags.end())
              fail(400, "Part " + std::to_string(n) + " never arrived.", "PART_MISSING");
            if (given[n] != stored->second)
              fail(400, "Part " + std::to_string(n) + " does not match.", "PART_MISMATCH");
          }
          if (given.size() != u.part_count) bad_request("\"parts\" names parts that do not exist.");
          for (std::size_t n = 1; n <= u.part_count; ++n) bytes += u.parts[n];
        } else {
          if (!u.received) fail(400, "The file never arrived. Send it again.", "NOT_RECEIVED");
          bytes = std::move(u.data);
        }
        Message m;
        m.channel_id = u.channel_id;
        m.thread_id = u.thread_id;
        m.sender_id = ctx.user.id;
        if (text && !text->empty()) m.body = *text;
        m.file = StoredFile{u.name, u.content_type,
                            std::make_shared<const std::string>(std::move(bytes))};
        app.store.uploads.erase(token);
        Message& saved = app.store.add_message(std::move(m));
        Channel& c = app.store.channels.at(saved.channel_id);
        c.members[ctx.user.id].last_read_at = saved.created_at;
        broadcast_new_message(app, saved);
        if (!saved.thread_id.empty())
          if (Message* parent = app.store.message(saved.thread_id)) broadcast_updated(app, *parent);
        return data_response(message_json(app, saved, ctx.user.id));
      });

  app.router.add("DELETE", "/api/workspaces/{ws}/chat/uploads/{token}", [&app](Request& req) {
    std::lock_guard lock(app.store.mutex);
    auto ctx = chat_context(app, req);
    owned_upload(app, ctx, req.params["token"]);
    app.store.uploads.erase(req.params["token"]);
    return data_response(nullptr);
  });
}

}  // namespace devserver
