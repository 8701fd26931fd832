#include "commands/transfer/upload_stream.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "commands/transfer/progress.hpp"
#include "commands/transfer/transfer_client.hpp"
#include "commands/transfer/upload_registry.hpp"
#include "framework/memory_return.hpp"
#include "framework/runtime.hpp"
#include "framework/text.hpp"
#include "os/app.hpp"
#include "service/api_path.hpp"
#include "service/api_reply.hpp"
#include "service/credential_store.hpp"
#include "service/service.hpp"

namespace velmo::transfer {
namespace {

std::chrono::milliseconds idle_limit() {
#ifdef VELMO_TEST_BUILD
  // Test builds: a test may shorten the wait for a page's next chunk.
  if (const char* ms = std::getenv("VELMO_TEST_UPLOAD_IDLE_MS"))
    return std::chrono::milliseconds(std::atol(ms));
#endif
  return UPLOAD_IDLE_LIMIT;
}

// Why the request body gave up, when it did.
enum class BodyEnd { none, idled_out, overran };

// The request body: chunks from the channel, handed on as the connection
// takes them, with progress reported as each chunk is taken. The body's last
// byte waits until the page has sent everything: a chunk beyond the declared
// size then fails the request before the service has the whole file.
class UploadBodyStream : public BodySource {
 public:
  UploadBodyStream(std::shared_ptr<ChunkReceiver> receiver, std::string id, App& app,
                   std::uint64_t total, std::shared_ptr<std::atomic<BodyEnd>> ended)
      : receiver_(std::move(receiver)),
        id_(std::move(id)),
        app_(app),
        total_(total),
        ended_(std::move(ended)) {}

  Pull pull(char* out, std::size_t max) override {
    while (!current_ || offset_ == current_->size()) {
      ChunkReceiver::Poll poll = receiver_->try_receive();
      if (poll.state == ChunkReceiver::State::empty) return wait();
      // A body that ends short of its declared length is cut off at once,
      // rather than left for the service to wait out.
      if (poll.state == ChunkReceiver::State::closed)
        return {sent_ == total_ ? Status::end : Status::fail};
      if (poll.chunk->size() > total_ - sent_) return give_up(BodyEnd::overran);
      last_chunk_ = std::chrono::steady_clock::now();
      current_ = std::move(poll.chunk);
      offset_ = 0;
      take(current_->size());
    }
    std::size_t n = std::min(max, current_->size() - offset_);
    if (handed_ + n == total_) {
      // The last byte goes once the page has said the file is all there.
      ChunkReceiver::Poll poll = receiver_->try_receive();
      if (poll.state == ChunkReceiver::State::chunk) return give_up(BodyEnd::overran);
      if (poll.state == ChunkReceiver::State::empty) {
        if (n == 1) return wait();
        --n;
      }
    }
    std::memcpy(out, current_->data() + offset_, n);
    offset_ += n;
    handed_ += n;
    return {Status::data, n};
  }

 private:
  Pull wait() {
    // A page that stopped sending (closed, reloaded, gone) would keep the
    // request, its thread and its socket for ever.
    if (std::chrono::steady_clock::now() - last_chunk_ > idle_limit())
      return give_up(BodyEnd::idled_out);
    return {Status::wait};
  }
  Pull give_up(BodyEnd why) {
    *ended_ = why;
    return {Status::fail};
  }
  void take(std::uint64_t bytes) {
    sent_ += bytes;
    if (sent_ >= total_ || sent_ - last_ >= progress_step(total_)) {
      emit_progress(app_, UPLOAD_PROGRESS, id_, sent_, total_);
      last_ = sent_;
    }
  }

  std::shared_ptr<ChunkReceiver> receiver_;
  std::string id_;
  App& app_;
  std::uint64_t total_, sent_ = 0, last_ = 0;
  std::uint64_t handed_ = 0;  // bytes given to the connection
  std::shared_ptr<std::atomic<BodyEnd>> ended_;
  std::chrono::steady_clock::time_point last_chunk_ = std::chrono::steady_clock::now();
  Chunk current_;
  std::size_t offset_ = 0;
};

std::optional<UploadEntry> take_entry_of(const std::string& id, const UploadTask& task);

// The result of an upload's request once it has ended.
UploadResult upload_result(HttpExchange& transfer, HttpExchange::Outcome outcome,
                           const std::string& id, const UploadTask& task, BodyEnd body_end) {
  UploadResult result;
  if (body_end == BodyEnd::overran && outcome != HttpExchange::Outcome::cancelled) {
    // More than the declared size: the request was stopped short of it.
    result.kind = UploadResult::Kind::failure;
    result.message = UPLOAD_OVERRAN;
  } else if (body_end == BodyEnd::idled_out) {
    // Given up for want of chunks: aborted, and forgotten with its entry.
    result.kind = UploadResult::Kind::aborted;
    take_entry_of(id, task);
  } else if (outcome == HttpExchange::Outcome::cancelled) {
    result.kind = UploadResult::Kind::aborted;
  } else if (transfer.body_too_large()) {
    result.kind = UploadResult::Kind::failure;
    result.message = ANSWER_TOO_LARGE;
  } else if (const auto& head = transfer.head()) {
    result.kind = UploadResult::Kind::reply;
    result.reply.status = static_cast<std::uint16_t>(head->status);
    // An answer whose body could not be read still counts, with no body.
    if (outcome == HttpExchange::Outcome::complete) result.reply.body = utf8_lossy(transfer.body());
  } else {
    result.kind = UploadResult::Kind::failure;
    result.message = UPLOAD_CUT_OFF;
  }
  return result;
}

// Takes the id's entry out of the table, if it has one.
std::optional<UploadEntry> take_entry(const std::string& id) {
  std::lock_guard lock(UPLOAD_TASKS.mutex);
  auto it = UPLOAD_TASKS.entries.find(id);
  if (it == UPLOAD_TASKS.entries.end()) return std::nullopt;
  UploadEntry entry = std::move(it->second);
  UPLOAD_TASKS.entries.erase(it);
  return entry;
}

// Takes the id's entry out of the table only while it still holds this task.
std::optional<UploadEntry> take_entry_of(const std::string& id, const UploadTask& task) {
  std::lock_guard lock(UPLOAD_TASKS.mutex);
  auto it = UPLOAD_TASKS.entries.find(id);
  if (it == UPLOAD_TASKS.entries.end() || !it->second.task.same_as(task)) return std::nullopt;
  UploadEntry entry = std::move(it->second);
  UPLOAD_TASKS.entries.erase(it);
  return entry;
}

}  // namespace

Task<Reply> upload_open(App& app, Invocation inv) {
  std::string id = args::text(inv, "uploadId");
  std::optional<std::string> url = args::optional_text(inv, "url");
  std::optional<std::string> api_path = args::optional_text(inv, "apiPath");
  std::string content_type = args::text(inv, "contentType");
  std::uint64_t total = args::u64(inv, "total");

  if (total < 1 || total > MAX_UPLOAD_BYTES) co_return Reply::failure(TOO_LARGE);
  std::string target;
  bool with_token = false;
  std::shared_ptr<PendingOnService> on_service;
  if (url) {
    if (!starts_with_https(*url)) co_return Reply::failure(NOT_A_TARGET);
    target = *url;
  } else if (api_path && is_api_path(*api_path)) {
    target = service_config(app).api_base + *api_path;
    with_token = true;
  } else {
    co_return Reply::failure(NOT_A_TARGET);
  }
  // Cancelled before it opened: no request at all.
  if (is_aborted(id)) co_return Reply::failure(CANCELLED);

  ChunkChannel channel = make_chunk_channel();
  auto transfer = std::make_shared<HttpExchange>("PUT", target);
  // A header the client cannot send fails the request, as a refused URL does.
  bool sendable = is_visible_ascii(content_type);
  transfer->add_header("Content-Type", content_type);
  if (with_token) {
    on_service = std::make_shared<PendingOnService>();
    on_service->url = target;
    on_service->client = transfer_client(app);
    if (std::optional<std::string> token = co_await read_token(app)) {
      sendable = sendable && is_visible_ascii(*token);
      transfer->set_bearer(*token);
      on_service->token = std::move(token);
    }
  }
  std::shared_ptr<HttpControl> control = transfer->control();
  channel.receiver->on_ready([weak = std::weak_ptr<HttpControl>(control)] {
    if (auto c = weak.lock()) c->wake();
  });
  auto body_end = std::make_shared<std::atomic<BodyEnd>>(BodyEnd::none);
  transfer->stream_body(
      total, std::make_unique<UploadBodyStream>(channel.receiver, id, app, total, body_end));
  channel.receiver.reset();

  UploadTask task;
  task.attach(control, channel.close_receiver);
  if (sendable) {
    // The request runs on the network thread; its end sets the task's result.
    HttpClient(transfer_client(app))
        .start(transfer, [transfer, task, id, body_end](HttpExchange::Outcome o) {
          task.finish(upload_result(*transfer, o, id, task, *body_end));
          // The request has let go of its body, its slices and its buffers
          // (an abort ends it at once): their memory goes back now.
          return_freed_memory();
        });
  } else {
    transfer.reset();
    task.finish({UploadResult::Kind::failure, {}, UPLOAD_CUT_OFF});
    on_service.reset();  // never sent: the service holds nothing of it
  }

  emit_progress(app, UPLOAD_PROGRESS, id, 0, total);

  std::optional<UploadEntry> replaced;
  {
    std::lock_guard lock(UPLOAD_TASKS.mutex);
    auto [it, inserted] = UPLOAD_TASKS.entries.try_emplace(id);
    if (!inserted) replaced = std::move(it->second);
    it->second = UploadEntry{std::move(channel.sender), task, false, std::move(on_service)};
  }
  // An id opened again replaces its upload: the earlier one is stopped, or
  // its request would wait for chunks that never come.
  if (replaced) replaced->task.abort();
  replaced.reset();
  // An abort that came while this was opening found no entry to stop; its
  // mark is looked at only now that the entry is in the table, so no abort
  // falls between the two.
  if (is_aborted(id)) {
    if (std::optional<UploadEntry> mine = take_entry_of(id, task)) mine->task.abort();
    co_return Reply::failure(CANCELLED);
  }
  co_return Reply::null();
}

Task<Reply> upload_chunk(App&, Invocation inv) {
  const std::string* id = inv.header("x-upload-id");
  if (!id || !is_visible_ascii(*id)) co_return Reply::failure(NO_UPLOAD_NAMED);
  if (!inv.raw) co_return Reply::failure(expected_bytes_error());
  ChunkSender sender;
  {
    std::lock_guard lock(UPLOAD_TASKS.mutex);
    auto it = UPLOAD_TASKS.entries.find(*id);
    if (it == UPLOAD_TASKS.entries.end() || it->second.finishing)
      co_return Reply::failure(CANCELLED);
    sender = it->second.sender;
  }
  bool queued = co_await sender.send(std::make_shared<const std::string>(std::move(inv.body)));
  sender.release();
  co_return queued ? Reply::null() : Reply::failure(STOPPED);
}

Task<Reply> upload_finish(App&, Invocation inv) {
  std::string id = args::text(inv, "uploadId");
  std::optional<UploadTask> task;
  {
    std::lock_guard lock(UPLOAD_TASKS.mutex);
    auto it = UPLOAD_TASKS.entries.find(id);
    if (it != UPLOAD_TASKS.entries.end() && !it->second.finishing) {
      // With its last sender gone the body ends after the queued chunks.
      it->second.sender.release();
      it->second.finishing = true;
      task = it->second.task;
    }
  }
  if (!task) co_return Reply::failure(CANCELLED);
  UploadResult result = co_await task->wait();
  take_entry_of(id, *task);
  switch (result.kind) {
    case UploadResult::Kind::aborted:
      co_return Reply::failure(CANCELLED);
    case UploadResult::Kind::failure:
      co_return Reply::failure(result.message);
    case UploadResult::Kind::reply:
      break;
  }
  co_return Reply::written(reply_json(result.reply));
}

Reply upload_abort(App&, const Invocation& inv) {
  std::string id = args::text(inv, "uploadId");
  mark_aborted(id);
  if (std::optional<UploadEntry> entry = take_entry(id)) {
    entry->task.abort();
    entry.reset();
  }
  return Reply::null();
}

void abort_every_upload() {
  std::map<std::string, UploadEntry> entries;
  {
    std::lock_guard lock(UPLOAD_TASKS.mutex);
    entries.swap(UPLOAD_TASKS.entries);
  }
  for (auto& [id, entry] : entries) entry.task.abort();
}

void give_up_every_upload() {
  std::map<std::string, UploadEntry> entries;
  {
    std::lock_guard lock(UPLOAD_TASKS.mutex);
    entries.swap(UPLOAD_TASKS.entries);
  }
  struct Waiting {
    std::mutex mutex;
    std::condition_variable ended;
    std::size_t left = 0;
  };
  auto waiting = std::make_shared<Waiting>();
  const auto deadline = std::chrono::steady_clock::now() + GIVE_UP_LIMIT;
  for (auto& [id, entry] : entries) {
    // Stopped first, so that no more of its bytes reach the service.
    entry.task.abort();
    if (!entry.on_service) continue;
    auto request = std::make_shared<HttpExchange>("DELETE", entry.on_service->url);
    if (entry.on_service->token) request->set_bearer(*entry.on_service->token);
    request->stop_at(deadline);
    {
      std::lock_guard lock(waiting->mutex);
      ++waiting->left;
    }
    HttpClient(entry.on_service->client).start(request, [waiting](HttpExchange::Outcome) {
      std::lock_guard lock(waiting->mutex);
      --waiting->left;
      waiting->ended.notify_all();
    });
  }
  entries.clear();
  // Each request ends by its deadline at the latest; the margin only keeps
  // quitting from waiting on a network thread that has stopped.
  std::unique_lock lock(waiting->mutex);
  waiting->ended.wait_until(lock, deadline + std::chrono::seconds(1),
                            [&] { return waiting->left == 0; });
}

Reply upload_forget(App&, const Invocation& inv) {
  forget_aborted(args::text(inv, "uploadId"));
  return Reply::null();
}

}  // namespace velmo::transfer
