#include "commands/transfer/upload_part.hpp"

#include <cstring>
#include <memory>

#include "commands/transfer/progress.hpp"
#include "commands/transfer/transfer_client.hpp"
#include "commands/transfer/upload_registry.hpp"
#include "commands/transfer/upload_stream.hpp"
#include "framework/text.hpp"
#include "os/app.hpp"

namespace velmo::transfer {
namespace {

// The part's bytes in slices of 256 KiB, each announced before it goes, and
// no further slice once the upload is aborted.
class PartBodyStream : public BodySource {
 public:
  PartBodyStream(std::shared_ptr<const std::string> bytes, App& app, std::string id,
                 std::uint32_t n)
      : bytes_(std::move(bytes)), app_(app), id_(std::move(id)), n_(n) {}

  Pull pull(char* out, std::size_t max) override {
    if (offset_ == slice_end_) {
      if (offset_ >= bytes_->size()) return {Status::end};
      if (is_aborted(id_)) return {Status::fail};
      slice_end_ = std::min(offset_ + PART_SLICE_BYTES, bytes_->size());
      app_.emit(UPLOAD_PART, Json{{"id", id_}, {"n", n_}, {"sent", slice_end_}});
    }
    std::size_t n = std::min(max, slice_end_ - offset_);
    std::memcpy(out, bytes_->data() + offset_, n);
    offset_ += n;
    return {Status::data, n};
  }

 private:
  std::shared_ptr<const std::string> bytes_;
  App& app_;
  std::string id_;
  std::uint32_t n_;
  std::size_t offset_ = 0, slice_end_ = 0;
};

}  // namespace

std::optional<std::uint32_t> parse_part_number(std::string_view text) {
  std::optional<std::uint64_t> value = parse_decimal(text);
  if (!value || *value > 0xFFFFFFFFull) return std::nullopt;
  return static_cast<std::uint32_t>(*value);
}

Task<Reply> upload_part(App& app, Invocation inv) {
  const std::string* id = inv.header("x-upload-id");
  if (!id || !is_visible_ascii(*id)) co_return Reply::failure(NO_UPLOAD_NAMED);
  const std::string* part = inv.header("x-part");
  std::optional<std::uint32_t> n;
  if (part && is_visible_ascii(*part)) n = parse_part_number(*part);
  if (!n) co_return Reply::failure("No part number.");
  const std::string* url = inv.header("x-part-url");
  if (!url || !is_visible_ascii(*url)) co_return Reply::failure("No part URL.");
  if (!starts_with_https(*url)) co_return Reply::failure(NOT_A_TARGET);
  if (!inv.raw) co_return Reply::failure(expected_bytes_error());

  auto bytes = std::make_shared<const std::string>(std::move(inv.body));
  auto transfer = std::make_shared<HttpExchange>("PUT", *url);
  transfer->stream_body(bytes->size(), std::make_unique<PartBodyStream>(bytes, app, *id, *n));
  co_await HttpClient(transfer_client(app)).send(transfer);

  if (is_aborted(*id)) co_return Reply::failure(CANCELLED);
  const auto& head = transfer->head();
  if (!head) co_return Reply::failure("The connection dropped.");
  if (head->status >= 200 && head->status <= 299) {
    const std::string* etag = head->header("etag");
    if (etag && is_visible_ascii(*etag)) co_return Reply::of(*etag);
    co_return Reply::failure("Storage did not confirm the part.");
  }
  co_return Reply::failure("Storage answered " + std::to_string(head->status) + ".");
}

}  // namespace velmo::transfer
