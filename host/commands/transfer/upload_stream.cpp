#include "commands/transfer/upload_stream.hpp"

#include <cstring>

#include "commands/auth/api.hpp"
#include "commands/auth/credential_store.hpp"
#include "commands/auth/service.hpp"
#include "commands/transfer/progress.hpp"
#include "commands/transfer/transfer_client.hpp"
#include "commands/transfer/upload_registry.hpp"
#include "platform/app.hpp"
#include "platform/runtime.hpp"
#include "platform/text.hpp"

namespace velmo::transfer {
namespace {

// The request body: chunks from the channel, handed on as the connection
// takes them, with progress reported as each chunk is taken.
class UploadBodyStream : public BodySource {
 public:
  UploadBodyStream(std::shared_ptr<ChunkReceiver> receiver, std::string id, App& app,
                   std::uint64_t total)
      : receiver_(std::move(receiver)), id_(std::move(id)), app_(app), total_(total) {}

  Pull pull(char* out, std::size_t max) override {
    while (!current_ || offset_ == current_->size()) {
      ChunkReceiver::Poll poll = receiver_->try_receive();
      if (poll.state == ChunkReceiver::State::empty) return {Status::wait};
      // A body that ends short of its declared length is cut off at once,
      // rather than left for the service to wait out.
      if (poll.state == ChunkReceiver::State::closed)
        return {sent_ == total_ ? Status::end : Status::fail};
      current_ = std::move(poll.chunk);
      offset_ = 0;
      take(current_->size());
    }
    std::size_t n = std::min(max, current_->size() - offset_);
    std::memcpy(out, current_->data() + offset_, n);
    offset_ += n;
    return {Status::data, n};
  }

 private:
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
  Chunk current_;
  std::size_t offset_ = 0;
};

// Sends the request and reads the service's whole answer.
void upload_task(HttpSettings client, std::shared_ptr<HttpExchange> transfer, UploadTask task) {
  HttpExchange::Outcome outcome = HttpClient(std::move(client)).perform(*transfer);
  UploadResult result;
  if (outcome == HttpExchange::Outcome::cancelled) {
    result.kind = UploadResult::Kind::aborted;
  } else if (const auto& head = transfer->head()) {
    result.kind = UploadResult::Kind::reply;
    result.reply.status = static_cast<std::uint16_t>(head->status);
    // An answer whose body could not be read still counts, with no body.
    if (outcome == HttpExchange::Outcome::complete)
      result.reply.body = utf8_lossy(transfer->body());
  } else {
    result.kind = UploadResult::Kind::failure;
    result.message = UPLOAD_CUT_OFF;
  }
  transfer.reset();
  task.finish(std::move(result));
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

Reply upload_open(App& app, const Invocation& inv) {
  std::string id = args::text(inv, "uploadId");
  std::optional<std::string> url = args::optional_text(inv, "url");
  std::optional<std::string> api_path = args::optional_text(inv, "apiPath");
  std::string content_type = args::text(inv, "contentType");
  std::uint64_t total = args::u64(inv, "total");

  if (total < 1 || total > MAX_UPLOAD_BYTES) return Reply::failure(TOO_LARGE);
  std::string target;
  bool with_token = false;
  if (url) {
    if (!starts_with_https(*url)) return Reply::failure(NOT_A_TARGET);
    target = *url;
  } else if (api_path && is_api_path(*api_path)) {
    target = service_config(app).api_base + *api_path;
    with_token = true;
  } else {
    return Reply::failure(NOT_A_TARGET);
  }
  // Cancelled before it opened: no request at all.
  if (is_aborted(id)) return Reply::failure(CANCELLED);

  ChunkChannel channel = make_chunk_channel();
  auto transfer = std::make_shared<HttpExchange>("PUT", target);
  // A header the client cannot send fails the request, as a refused URL does.
  bool sendable = is_visible_ascii(content_type);
  transfer->add_header("Content-Type", content_type);
  if (with_token) {
    if (std::optional<std::string> token = read_token(app)) {
      sendable = sendable && is_visible_ascii(*token);
      transfer->set_bearer(*token);
    }
  }
  std::shared_ptr<HttpControl> control = transfer->control();
  channel.receiver->on_ready([weak = std::weak_ptr<HttpControl>(control)] {
    if (auto c = weak.lock()) c->wake();
  });
  transfer->stream_body(total,
                        std::make_unique<UploadBodyStream>(channel.receiver, id, app, total));
  channel.receiver.reset();

  UploadTask task;
  task.attach(control, channel.close_receiver);
  if (sendable) {
    Runtime::get().spawn(
        [client = transfer_client(app), transfer, task] { upload_task(client, transfer, task); });
  } else {
    transfer.reset();
    task.finish({UploadResult::Kind::failure, {}, UPLOAD_CUT_OFF});
  }

  emit_progress(app, UPLOAD_PROGRESS, id, 0, total);

  std::optional<UploadEntry> replaced;
  {
    std::lock_guard lock(UPLOAD_TASKS.mutex);
    auto [it, inserted] = UPLOAD_TASKS.entries.try_emplace(id);
    if (!inserted) replaced = std::move(it->second);
    it->second = UploadEntry{std::move(channel.sender), task};
  }
  // The replaced upload's body ends after its queued chunks; its task runs on.
  replaced.reset();
  // An abort that came while this was opening found no entry to stop; its
  // mark is looked at only now that the entry is in the table, so no abort
  // falls between the two.
  if (is_aborted(id)) {
    if (std::optional<UploadEntry> mine = take_entry_of(id, task)) mine->task.abort();
    return Reply::failure(CANCELLED);
  }
  return Reply::null();
}

Reply upload_chunk(App&, const Invocation& inv) {
  const std::string* id = inv.header("x-upload-id");
  if (!id || !is_visible_ascii(*id)) return Reply::failure(NO_UPLOAD_NAMED);
  if (!inv.raw) return Reply::failure(expected_bytes_error());
  ChunkSender sender;
  {
    std::lock_guard lock(UPLOAD_TASKS.mutex);
    auto it = UPLOAD_TASKS.entries.find(*id);
    if (it == UPLOAD_TASKS.entries.end() || it->second.finishing) return Reply::failure(CANCELLED);
    sender = it->second.sender;
  }
  bool queued = sender.send(std::make_shared<const std::string>(inv.body));
  sender.release();
  return queued ? Reply::null() : Reply::failure(STOPPED);
}

Reply upload_finish(App&, const Invocation& inv) {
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
  if (!task) return Reply::failure(CANCELLED);
  UploadResult result = task->wait();
  take_entry_of(id, *task);
  switch (result.kind) {
    case UploadResult::Kind::aborted:
      return Reply::failure(CANCELLED);
    case UploadResult::Kind::failure:
      return Reply::failure(result.message);
    case UploadResult::Kind::reply:
      break;
  }
  return Reply::text(reply_json(result.reply));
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

Reply upload_forget(App&, const Invocation& inv) {
  forget_aborted(args::text(inv, "uploadId"));
  return Reply::null();
}

}  // namespace velmo::transfer
