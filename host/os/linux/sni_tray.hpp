#pragma once

#include <gio/gio.h>

#include <string>

#include "os/app.hpp"

namespace velmo::linux_host {

// A tray icon as a StatusNotifierItem on the session bus, with its menu
// exported as com.canonical.dbusmenu. Lives on the main thread.
class SniTray final : public TrayIcon {
 public:
  // `bus` may be null: the icon then keeps its state but is shown nowhere.
  SniTray(App& app, GDBusConnection* bus, TraySpec spec);
  ~SniTray() override;

  // Whether a notifier host's watcher is on the bus to show the icon.
  bool shown() const;
  bool set_tooltip(const std::string& text) override;
  bool set_menu_checked(const std::string& item_id, bool checked) override;

  const std::string& tooltip() const { return spec_.tooltip; }

 private:
  struct Impl;
  App& app_;
  TraySpec spec_;
  Impl* impl_;
  friend struct Impl;
};

}  // namespace velmo::linux_host
