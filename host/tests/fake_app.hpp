#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "context/app_context.hpp"
#include "os/app.hpp"
#include "os/linux/staged_files.hpp"

namespace velmo::testing {

struct FakeWindow : Window {
  std::vector<std::string> calls;
  std::string label_ = "main";
  std::string label() const override { return label_; }
  bool unminimize() override { return record("unminimize"); }
  bool minimize() override { return record("minimize"); }
  bool show() override { return record("show"); }
  bool hide() override { return record("hide"); }
  bool set_focus() override { return record("focus"); }
  bool use_activation_token(const std::string& token) override {
    calls.push_back("token " + token);
    return true;
  }
  bool record(const char* what) {
    calls.emplace_back(what);
    return true;
  }
};

// The desktop's notification service: records what is shown; each notice
// is answered at once with `answer` (taken, by default), or, with `hold`,
// when the test says so through the recorded events.
struct FakeNotifier : Notifier {
  struct Shown {
    Notice notice;
    NoticeEvents events;
  };
  std::vector<Shown> shown;
  std::vector<Id> closed;
  Failure answer;
  bool hold = false;
  Id show(const Notice& notice, NoticeEvents events) override {
    shown.push_back({notice, events});
    if (!hold && events.answered) events.answered(answer);
    return shown.size();
  }
  void close(Id id) override { closed.push_back(id); }
  // Whether the desktop has a notification service.
  bool service = true;
  void check_service(std::function<void(bool)> answer) override { answer(service); }
};

struct FakeTray : TrayIcon {
  std::vector<std::string> tooltips;
  std::map<std::string, bool> checks;
  bool set_tooltip(const std::string& text) override {
    tooltips.push_back(text);
    return true;
  }
  bool set_menu_checked(const std::string& id, bool checked) override {
    checks[id] = checked;
    return true;
  }
};

struct FakeCredentials : CredentialStore {
  std::map<std::string, std::string> items;
  std::vector<std::string> calls;
  Result<std::optional<std::string>> read(const std::string& target) override {
    calls.push_back("read " + target);
    auto it = items.find(target);
    if (it == items.end()) return Result<std::optional<std::string>>::ok(std::nullopt);
    return Result<std::optional<std::string>>::ok(it->second);
  }
  Failure write(const std::string& target, const std::string& secret) override {
    calls.push_back("write " + target);
    items[target] = secret;
    return std::nullopt;
  }
  void remove(const std::string& target) override {
    calls.push_back("remove " + target);
    items.erase(target);
  }
};

struct FakeAutostart : Autostart {
  bool enabled = false;
  bool fail_read = false, fail_write = false;
  Result<bool> is_enabled() override {
    if (fail_read) return Result<bool>::failure("unreadable");
    return Result<bool>::ok(enabled);
  }
  Failure enable() override {
    if (fail_write) return "cannot write";
    enabled = true;
    return std::nullopt;
  }
  Failure disable() override {
    if (fail_write) return "cannot write";
    enabled = false;
    return std::nullopt;
  }
};

// Records what the desktop is asked to do ("open <file>", "show <entry>",
// "uri <uri>", "notification settings"); every call answers `error`.
struct FakeDesktop : Desktop, KnownFolders {
  void open_file(const std::filesystem::path& file, Done done) override {
    answer(record("open " + file.string()), done);
  }
  void show_item(const std::filesystem::path& entry, Done done) override {
    answer(record("show " + entry.string()), done);
  }
  void open_uri(const std::string& uri, Done done) override { answer(record("uri " + uri), done); }
  static void answer(Failure failure, const Done& done) {
    if (done) done(failure);
  }
  std::optional<std::string> open_notification_settings() override {
    return record("notification settings");
  }
  bool is_program_type(const std::string&, std::string_view) override { return false; }
  std::optional<std::filesystem::path> downloads() override {
    std::lock_guard lock(mutex);
    return downloads_folder;
  }
  std::optional<std::filesystem::path> local_data() override {
    std::lock_guard lock(mutex);
    return data_folder;
  }
  std::vector<std::string> calls() {
    std::lock_guard lock(mutex);
    return calls_;
  }
  std::optional<std::string> record(std::string call) {
    std::lock_guard lock(mutex);
    calls_.push_back(std::move(call));
    return error;
  }

  std::mutex mutex;
  std::vector<std::string> calls_;
  std::optional<std::string> error;
  std::optional<std::filesystem::path> downloads_folder, data_folder;
};

// An App that records what commands and hooks do to the desktop, with the
// program's managed state.
class FakeApp : public App {
 public:
  FakeApp();
  // The secret store's calls still asked end before the store goes.
  ~FakeApp() override;

  // Points the service at a local peer (`api_base` ends in "/api").
  void use_service(const std::string& api_base, const std::string& site_origin = {});
  // Shorter limits for tests of time-outs.
  void set_api_timeout(std::chrono::milliseconds limit);
  void set_sign_in_timeout(std::chrono::milliseconds limit);
  void set_callback_read_timeout(std::chrono::milliseconds limit);
  // Browser sign-ins whose task is still running.
  int running_sign_in_tasks();

  const AppContext& context() const override { return *context_; }
  ManagedState& state() override { return state_; }
  Window* window(std::string_view label) override {
    return has_window && label == window_.label_ ? &window_ : nullptr;
  }
  TrayIcon* tray(std::string_view id) override {
    return has_tray && id == "main-tray" ? &tray_ : nullptr;
  }
  TrayIcon& create_tray(const TraySpec& spec) override {
    tray_spec = spec;
    has_tray = true;
    return tray_;
  }
  CredentialStore& credentials() override { return credentials_; }
  Autostart& autostart() override { return autostart_; }
  Desktop& desktop() override { return *desktop_in_use; }
  KnownFolders& folders() override { return desktop_; }
  Notifier& notifier() override { return notifier_; }
  std::shared_ptr<ProgramImage> program_image() override { return program; }
  StagedFiles& staged_files() override { return *staged_files_in_use; }
  void emit(const std::string& event, const Json& payload) override {
    std::lock_guard lock(mutex_);
    events.emplace_back(event, payload);
  }
  void listen(const std::string& event, std::function<void(const Json&)> handler) override {
    listeners[event].push_back(std::move(handler));
  }
  void exit(int code) override {
    std::lock_guard lock(mutex_);
    exit_code = code;
  }
  std::vector<std::string> launch_links() override { return links; }

  std::shared_ptr<AppContext> context_;
  // Before the state, as in the program: the credential line there finishes
  // the calls already asked (a forgotten session's removal) on this store.
  FakeCredentials credentials_;
  ManagedState state_;
  FakeWindow window_;
  FakeTray tray_;
  FakeAutostart autostart_;
  FakeDesktop desktop_;
  FakeNotifier notifier_;
  Desktop* desktop_in_use = &desktop_;    // tests may put a real desktop here
  std::shared_ptr<ProgramImage> program;  // none unless a test gives one
  linux_host::LinuxStagedFiles staged_files_;
  StagedFiles* staged_files_in_use = &staged_files_;  // tests may put a fake here
  bool has_window = true, has_tray = true;
  std::optional<TraySpec> tray_spec;
  std::mutex mutex_;
  std::vector<std::pair<std::string, Json>> events;
  std::map<std::string, std::vector<std::function<void(const Json&)>>> listeners;
  std::optional<int> exit_code;  // under mutex_
  std::vector<std::string> links;
};

// A fake app with a credential store of its own kind. The store is a base
// that comes first, so it outlives the app's state, whose credential line
// finishes its calls on it.
template <typename Store>
struct StoreFirst {
  Store store;
};
template <typename Store>
struct FakeAppWith : StoreFirst<Store>, FakeApp {
  CredentialStore& credentials() override { return this->store; }
};

}  // namespace velmo::testing
