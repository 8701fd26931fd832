#include "os/linux/body_input.hpp"

#include <atomic>
#include <future>
#include <mutex>
#include <utility>

namespace {

using velmo::BodyStream;
using velmo::DeliveryWindow;

struct Held {
  std::shared_ptr<BodyStream> body;
  std::shared_ptr<void> hold;
  std::shared_ptr<DeliveryWindow> window;
  std::shared_ptr<DeliveryWindow::Page> page;
  // What the last read handed over: the web view has sent it on once it asks
  // for more, or lets the stream go.
  std::atomic<std::uint64_t> unsent{0};

  void report_sent() {
    if (const std::uint64_t bytes = unsent.exchange(0)) window->sent(page, bytes);
  }
  ~Held() { report_sent(); }
};

}  // namespace

struct VelmoBodyInput {
  GInputStream parent_instance;
  Held* held;
};
struct VelmoBodyInputClass {
  GInputStreamClass parent_class;
};

G_DEFINE_TYPE(VelmoBodyInput, velmo_body_input, G_TYPE_INPUT_STREAM)

namespace {

// One asynchronous read: it reads from the body, then waits for room in the
// window, and is settled once, by the two or by a cancellation.
struct BodyInputRead {
  std::mutex mutex;
  enum class Stage { reading, pacing } stage = Stage::reading;
  bool settled = false;
  bool cancel_asked = false;
  bool connected = false;
  gulong handler = 0;
  std::uint64_t pace_id = 0;
  GTask* task = nullptr;
  GCancellable* cancellable = nullptr;
  std::shared_ptr<BodyStream> body;
  std::shared_ptr<DeliveryWindow> window;
};

void settle_read(const std::shared_ptr<BodyInputRead>& read, bool from_cancel_handler,
                 BodyStream::Status status, std::size_t size, bool cancelled) {
  gulong handler = 0;
  {
    std::lock_guard lock(read->mutex);
    if (read->settled) return;
    read->settled = true;
    if (read->connected && !from_cancel_handler) handler = read->handler;
    // A cancelled read's handler stays with its cancellable: it must not
    // keep the body, and with it the producer, alive.
    read->body.reset();
  }
  // Never from inside the cancellation handler: that would wait for itself.
  if (handler) g_cancellable_disconnect(read->cancellable, handler);
  GTask* task = read->task;
  if (cancelled)
    g_task_return_new_error(task, G_IO_ERROR, G_IO_ERROR_CANCELLED, "The read was cancelled.");
  else if (status == BodyStream::Status::failed)
    g_task_return_new_error(task, G_IO_ERROR, G_IO_ERROR_FAILED, "The body broke off.");
  else
    g_task_return_int(task, static_cast<gssize>(size));
  g_object_unref(task);
}

// The body gave `size` bytes: they go to the web view once the window has
// room for them.
void pace_read(const std::shared_ptr<BodyInputRead>& read, Held* held, std::size_t size) {
  {
    std::lock_guard lock(read->mutex);
    if (read->settled) return;
    read->stage = BodyInputRead::Stage::pacing;
  }
  // The stream outlives the read: its task holds it.
  const std::uint64_t id = held->window->hand_over(held->page, size, [read, held, size] {
    held->unsent += size;
    settle_read(read, false, BodyStream::Status::data, size, false);
  });
  bool withdraw = false;
  {
    std::lock_guard lock(read->mutex);
    read->pace_id = id;
    withdraw = id != 0 && read->cancel_asked && !read->settled;
  }
  if (withdraw && held->window->withdraw(id))
    settle_read(read, false, BodyStream::Status::failed, 0, true);
}

void on_read_cancelled(GCancellable*, gpointer data) {
  auto& read = *static_cast<std::shared_ptr<BodyInputRead>*>(data);
  std::shared_ptr<BodyStream> body;
  std::uint64_t pace_id = 0;
  bool reading = false;
  {
    std::lock_guard lock(read->mutex);
    if (read->settled) return;
    read->cancel_asked = true;
    reading = read->stage == BodyInputRead::Stage::reading;
    body = read->body;
    pace_id = read->pace_id;
  }
  if (reading ? body->cancel_read() : pace_id != 0 && read->window->withdraw(pace_id))
    settle_read(read, true, BodyStream::Status::failed, 0, true);
}

void body_input_read_async(GInputStream* stream, void* buffer, gsize count, int priority,
                           GCancellable* cancellable, GAsyncReadyCallback callback, gpointer data) {
  auto* self = reinterpret_cast<VelmoBodyInput*>(stream);
  GTask* task = g_task_new(stream, cancellable, callback, data);
  g_task_set_priority(task, priority);
  if (!self->held || count == 0) {
    g_task_return_int(task, 0);
    g_object_unref(task);
    return;
  }
  Held* held = self->held;
  // Asking for more, the web view has sent on what it read last.
  held->report_sent();
  auto read = std::make_shared<BodyInputRead>();
  read->task = task;
  read->cancellable = cancellable;
  read->body = held->body;
  read->window = held->window;
  held->body->read(static_cast<char*>(buffer), count,
                   [read, held](BodyStream::Status status, std::size_t size) {
                     if (status == BodyStream::Status::data)
                       pace_read(read, held, size);
                     else
                       settle_read(read, false, status, 0, false);
                   });
  if (!cancellable) return;
  const gulong handler = g_cancellable_connect(
      cancellable, G_CALLBACK(on_read_cancelled), new std::shared_ptr<BodyInputRead>(read),
      [](gpointer p) { delete static_cast<std::shared_ptr<BodyInputRead>*>(p); });
  bool settled = false;
  {
    std::lock_guard lock(read->mutex);
    read->handler = handler;
    read->connected = handler != 0;
    settled = read->settled;
  }
  if (settled && handler) g_cancellable_disconnect(cancellable, handler);
}

gssize body_input_read_finish(GInputStream*, GAsyncResult* result, GError** error) {
  return g_task_propagate_int(G_TASK(result), error);
}

// Blocking reads are not how the web view reads, and are not paced; they
// work all the same.
gssize body_input_read(GInputStream* stream, void* buffer, gsize count, GCancellable*,
                       GError** error) {
  auto* self = reinterpret_cast<VelmoBodyInput*>(stream);
  if (!self->held || count == 0) return 0;
  std::promise<std::pair<BodyStream::Status, std::size_t>> got;
  self->held->body->read(static_cast<char*>(buffer), count,
                         [&got](BodyStream::Status status, std::size_t size) {
                           got.set_value({status, size});
                         });
  auto [status, size] = got.get_future().get();
  if (status == BodyStream::Status::failed) {
    g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_FAILED, "The body broke off.");
    return -1;
  }
  return static_cast<gssize>(size);
}

// Letting go of the body tells its producer that nobody reads any more.
gboolean body_input_close(GInputStream* stream, GCancellable*, GError**) {
  auto* self = reinterpret_cast<VelmoBodyInput*>(stream);
  delete self->held;
  self->held = nullptr;
  return TRUE;
}

}  // namespace

static void velmo_body_input_finalize(GObject* object) {
  auto* self = reinterpret_cast<VelmoBodyInput*>(object);
  delete self->held;
  self->held = nullptr;
  G_OBJECT_CLASS(velmo_body_input_parent_class)->finalize(object);
}

static void velmo_body_input_class_init(VelmoBodyInputClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = velmo_body_input_finalize;
  GInputStreamClass* input = G_INPUT_STREAM_CLASS(klass);
  input->read_fn = body_input_read;
  input->read_async = body_input_read_async;
  input->read_finish = body_input_read_finish;
  input->close_fn = body_input_close;
}

static void velmo_body_input_init(VelmoBodyInput* self) {
  self->held = nullptr;
}

namespace velmo::linux_host {

GInputStream* body_input_new(std::shared_ptr<BodyStream> body, std::shared_ptr<void> hold,
                             std::shared_ptr<DeliveryWindow> window,
                             std::shared_ptr<DeliveryWindow::Page> page) {
  auto* input = static_cast<VelmoBodyInput*>(g_object_new(velmo_body_input_get_type(), nullptr));
  input->held = new Held{std::move(body), std::move(hold), std::move(window), std::move(page)};
  return G_INPUT_STREAM(input);
}

}  // namespace velmo::linux_host
