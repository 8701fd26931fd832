#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "context/app_context.hpp"
#include "platform/app.hpp"

namespace velmo::testing {

struct FakeWindow : Window {
  std::vector<std::string> calls;
  std::string label_ = "main";
  std::string label() const override { return label_; }
  bool unminimize() override { return record("unminimize"); }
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
  std::optional<std::string> read(const std::string& target) override {
    calls.push_back("read " + target);
    auto it = items.find(target);
    if (it == items.end()) return std::nullopt;
    return it->second;
  }
  void write(const std::string& target, const std::string& secret) override {
    calls.push_back("write " + target);
    items[target] = secret;
  }
  void remove(const std::string& target) override {
    calls.push_back("remove " + target);
    items.erase(target);
  }
};

struct FakeAutostart : Autostart {
  bool enabled = false;
  bool fail_read = false, fail_write = false;
  bool is_enabled() override {
    if (fail_read) throw std::runtime_error("unreadable");
    return enabled;
  }
  void enable() override {
    if (fail_write) throw std::runtime_error("cannot write");
    enabled = true;
  }
  void disable() override {
    if (fail_write) throw std::runtime_error("cannot write");
    enabled = false;
  }
};

struct FakeLauncher : ProcessLauncher {
  std::vector<std::vector<std::string>> started;
  std::optional<std::string> error;
  std::optional<std::string> spawn(const std::vector<std::string>& argv) override {
    started.push_back(argv);
    return error;
  }
};

// An App that records what commands and hooks do to the desktop.
class FakeApp : public App {
 public:
  FakeApp();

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
  ProcessLauncher& processes() override { return launcher_; }
  void emit(const std::string& event, const Json& payload) override {
    std::lock_guard lock(mutex_);
    events.emplace_back(event, payload);
  }
  void listen(const std::string& event, std::function<void(const Json&)> handler) override {
    listeners[event].push_back(std::move(handler));
  }
  void exit(int code) override { exit_code = code; }
  std::vector<std::string> launch_links() override { return links; }

  std::shared_ptr<AppContext> context_;
  ManagedState state_;
  FakeWindow window_;
  FakeTray tray_;
  FakeCredentials credentials_;
  FakeAutostart autostart_;
  FakeLauncher launcher_;
  bool has_window = true, has_tray = true;
  std::optional<TraySpec> tray_spec;
  std::mutex mutex_;
  std::vector<std::pair<std::string, Json>> events;
  std::map<std::string, std::vector<std::function<void(const Json&)>>> listeners;
  std::optional<int> exit_code;
  std::vector<std::string> links;
};

}  // namespace velmo::testing
