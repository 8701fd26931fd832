#include "support/update_rig.hpp"

#include <fstream>
#include <future>

#include "framework/dispatch.hpp"
#include "framework/quit.hpp"

#include "support/package_kit.hpp"
#include "tests/support/command_calls.hpp"

namespace velmo::updates::testing {

void UpdateRig::SetUp() {
  program = folder.path() / "brask-velmo";
  old_program = this_machines_program(8192, 41);
  {
    std::ofstream out(program, std::ios::binary);
    out << old_program;
  }
  std::filesystem::permissions(program, std::filesystem::perms(0755));
  image = std::make_shared<FakeProgramImage>(program);
  auto own = std::make_shared<UpdaterSettings>();
  own->release_dir = stand_in.origin() + "/releases/velmo/dev/";
  settings = own.get();
  app.state().manage(own);
  app.program = image;
}

nlohmann::json UpdateRig::offer(const std::string& version, const std::string* package, bool tamper,
                                const std::string& notes) {
  nlohmann::json body{{"version", version}, {"notes", notes}};
  if (package) {
    std::filesystem::path file = packages.path() / ("package-" + version + ".tar.gz");
    std::ofstream(file, std::ios::binary) << *package;
    body["package"] = file.string();
  }
  if (tamper) body["tamper"] = true;
  return stand_in.data("POST", "/_control/release", body);
}

std::string UpdateRig::release_path(const std::string& file) const {
  return "/releases/velmo/dev/" + file;
}

std::string UpdateRig::package_path(const std::string& version) const {
  return release_path("velmo_" + version + "_linux-x86_64.tar.gz");
}

int UpdateRig::fault(const std::string& file, nlohmann::json spec) {
  spec["path"] = release_path(file);
  return stand_in.fault(spec);
}

Reply UpdateRig::check() {
  return velmo::testing::call(app, "update_check");
}
Reply UpdateRig::install() {
  {
    std::lock_guard lock(app.mutex_);
    app.exit_code.reset();
  }
  auto restart = std::make_shared<RestartAfterQuit>();
  app.state().manage(restart);
  auto answer = std::make_shared<std::promise<Reply>>();
  std::future<Reply> answered = answer->get_future();
  invoke_handler(app, command_table(), velmo::testing::json_call("update_install"),
                 [answer](Reply r) { answer->set_value(std::move(r)); });
  auto quit_to_restart = [&] {
    std::lock_guard lock(app.mutex_);
    return app.exit_code == 0 && restart->asked();
  };
  while (answered.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
    if (quit_to_restart()) return Reply::failure(kRestarting);
  return answered.get();
}
Reply UpdateRig::changelog() {
  return velmo::testing::call(app, "update_changelog");
}

std::vector<nlohmann::json> UpdateRig::progress() {
  std::lock_guard lock(app.mutex_);
  std::vector<nlohmann::json> out;
  for (const auto& [name, payload] : app.events)
    if (name == "update:progress") out.push_back(payload);
  return out;
}

std::string UpdateRig::program_bytes() const {
  return file_bytes(program);
}

std::vector<std::string> UpdateRig::folder_entries() const {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder.path()))
    names.push_back(e.path().filename().string());
  return names;
}

void UpdateRig::expect_untouched() {
  EXPECT_EQ(program_bytes(), old_program);
  EXPECT_EQ(folder_entries(), std::vector<std::string>{"brask-velmo"});
  std::lock_guard lock(app.mutex_);
  EXPECT_FALSE(app.exit_code);
  EXPECT_FALSE(app.state().get<RestartAfterQuit>().asked());
}

}  // namespace velmo::updates::testing
