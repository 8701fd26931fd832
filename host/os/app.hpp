#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/command.hpp"
#include "framework/managed_state.hpp"
#include "framework/result.hpp"
#include "os/notifier.hpp"
#include "os/program_image.hpp"
#include "os/staged_files.hpp"

namespace velmo {

// Heard by host listeners whenever the main view starts loading a page.
inline constexpr char PAGE_LOAD[] = "host:page-load";
// Sent to the page whenever Escape is pressed in the main window, wherever
// its focus is: a key pressed in a frame of another origin (a PDF in the
// file viewer) never reaches the page's own document.
inline constexpr char ESCAPE_PRESSED[] = "window:escape";

struct AppContext;
class App;

// A web-view window. Calls may come from any thread; the backend carries
// them to the window's thread. Each answers whether it was delivered.
class Window {
 public:
  virtual ~Window() = default;
  virtual std::string label() const = 0;
  virtual bool unminimize() = 0;
  virtual bool minimize() = 0;
  virtual bool show() = 0;
  virtual bool hide() = 0;
  virtual bool set_focus() = 0;
  // Lets the next set_focus take the focus with a token the desktop gave
  // (a notification's activation); false when the backend has no use for it.
  virtual bool use_activation_token(const std::string&) { return false; }
};

class TrayIcon {
 public:
  virtual ~TrayIcon() = default;
  virtual bool set_tooltip(const std::string& text) = 0;
  virtual bool set_menu_checked(const std::string& item_id, bool checked) = 0;
};

// The system's secret store, holding one secret per target name. Failures
// read "<operation> failed: <reason>".
class CredentialStore {
 public:
  virtual ~CredentialStore() = default;
  // The stored bytes; nullopt when absent.
  virtual Result<std::optional<std::string>> read(const std::string& target) = 0;
  virtual Failure write(const std::string& target, const std::string& secret) = 0;
  // Never fails: a missing entry or an unreachable store is ignored.
  virtual void remove(const std::string& target) = 0;
};

// The per-user entry that starts the program at login.
class Autostart {
 public:
  virtual ~Autostart() = default;
  virtual Result<bool> is_enabled() = 0;
  virtual Failure enable() = 0;
  virtual Failure disable() = 0;
};

// What the desktop does with files, folders and links. The calls that wait
// on other programs answer later, through `done`, once, on the main thread
// (never while the call is still on the stack of a thread other than the
// main one); the system's error text when they fail.
class Desktop {
 public:
  using Done = std::function<void(Failure)>;
  virtual ~Desktop() = default;
  // Opens a file with the program the system associates with it.
  virtual void open_file(const std::filesystem::path& file, Done done) = 0;
  // Shows an entry selected in its folder in the file manager, or opens the
  // folder when no file manager can show it.
  virtual void show_item(const std::filesystem::path& entry, Done done) = 0;
  // Opens a web or mail link in the system's handler.
  virtual void open_uri(const std::string& uri, Done done) = 0;
  // Starts the desktop's notification settings without waiting for them.
  virtual Failure open_notification_settings() = 0;
  // Whether the system takes a file of this name and these first bytes for
  // a program, script, library or desktop entry, or for a package,
  // repository or disk image that its default program installs or mounts.
  virtual bool is_program_type(const std::string& name, std::string_view head) = 0;
};

// The user's folders as the desktop names them.
class KnownFolders {
 public:
  virtual ~KnownFolders() = default;
  // nullopt when the user has none.
  virtual std::optional<std::filesystem::path> downloads() = 0;
  // The per-user local application data folder; nullopt when unknown.
  virtual std::optional<std::filesystem::path> local_data() = 0;
};

struct MenuItemSpec {
  enum class Kind { item, check, separator } kind = Kind::item;
  std::string id;
  std::string label;
  bool enabled = true;
  bool checked = false;
};

enum class MouseButton { left, right, middle };
enum class ButtonState { up, down };

struct TrayEvent {
  enum class Kind { click, double_click, enter, move, leave } kind = Kind::click;
  MouseButton button = MouseButton::left;
  ButtonState state = ButtonState::up;
};

struct TraySpec {
  std::string id;
  std::string tooltip;
  std::vector<std::uint8_t> icon_rgba;
  int icon_width = 0, icon_height = 0;
  std::vector<MenuItemSpec> menu;
  bool menu_on_left_click = false;
  std::function<void(App&, const std::string& item_id)> on_menu;
  std::function<void(App&, const TrayEvent&)> on_event;
};

// The application as commands and hooks see it.
class App {
 public:
  virtual ~App() = default;

  virtual const AppContext& context() const = 0;
  virtual ManagedState& state() = 0;

  virtual Window* window(std::string_view label) = 0;
  virtual TrayIcon* tray(std::string_view id) = 0;
  // Creates and shows a tray icon; throws std::runtime_error on failure,
  // which ends the set-up.
  virtual TrayIcon& create_tray(const TraySpec& spec) = 0;
  virtual CredentialStore& credentials() = 0;
  virtual Autostart& autostart() = 0;
  virtual Desktop& desktop() = 0;
  virtual KnownFolders& folders() = 0;
  // The desktop's notification service (main thread only).
  virtual Notifier& notifier() = 0;
  // The program file this process started from; nullptr when unknown.
  virtual std::shared_ptr<ProgramImage> program_image() = 0;
  // The files a self-update puts beside the program.
  virtual StagedFiles& staged_files() = 0;

  // Sends an event to every web view and every host listener; failures are ignored.
  virtual void emit(const std::string& event, const Json& payload) = 0;
  // Host-side listener of an event (for example the deep-link plug-in's, or
  // PAGE_LOAD, which only the host hears).
  virtual void listen(const std::string& event, std::function<void(const Json&)> handler) = 0;
  // Asks the event loop to end; the process exits with `code`.
  virtual void exit(int code) = 0;
  // The texts of the links the program was started with.
  virtual std::vector<std::string> launch_links() = 0;
};

}  // namespace velmo
