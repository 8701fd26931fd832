// update_install against the stand-in: the package is downloaded with
// progress, checked and put over the program, which then starts again; every
// refusal leaves the program as it was and nothing beside it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <future>
#include <thread>

#include "commands/updates/pending_update.hpp"
#include "commands/updates/texts.hpp"
#include "framework/dispatch.hpp"
#include "lib.hpp"
#include "os/staged_files.hpp"
#include "support/package_kit.hpp"
#include "support/update_rig.hpp"
#include "tests/support/command_calls.hpp"

namespace velmo::updates::testing {
namespace {

namespace fs = std::filesystem;
using Install = UpdateRig;

// Polls `done` until it holds, for at most half a minute.
bool wait_until(const std::function<bool()>& done) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

TEST_F(Install, PutsTheNewProgramInPlaceWithProgressAndStartsIt) {
  std::filesystem::permissions(program, std::filesystem::perms(0750));
  const std::string next = this_machines_program(300000, 7);
  const std::string package = program_package(next);
  offer("0.5.0", &package);
  ASSERT_TRUE(check().value.is_object());

  Reply r = install();
  EXPECT_EQ(r.error, kRestarting);
  EXPECT_EQ(program_bytes(), next);
  EXPECT_EQ(folder_entries(), std::vector<std::string>{"brask-velmo"});
  struct stat st {};
  ASSERT_EQ(::stat(program.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0750u);

  auto events = progress();
  ASSERT_FALSE(events.empty());
  std::uint64_t last = 0;
  for (const auto& e : events) {
    EXPECT_EQ(e.dump().rfind("{\"got\":", 0), 0u);
    EXPECT_GT(e["got"].get<std::uint64_t>(), last);
    last = e["got"];
    EXPECT_EQ(e["total"], package.size());
  }
  EXPECT_EQ(last, package.size());
  // The update was taken: nothing is left to install.
  EXPECT_EQ(install().error, texts::kNothingPending);
}

TEST_F(Install, WithoutALengthEveryProgressHasNoTotal) {
  const std::string next = this_machines_program(200000, 9);
  const std::string package = program_package(next);
  offer("0.5.0", &package);
  ASSERT_TRUE(check().value.is_object());
  fault("velmo_0.5.0_linux-x86_64.tar.gz", {{"noContentLength", true}, {"times", 1}});
  EXPECT_EQ(install().error, kRestarting);
  EXPECT_EQ(program_bytes(), next);
  auto events = progress();
  ASSERT_FALSE(events.empty());
  // Each event brings bytes: the body's end is no piece of its own.
  std::uint64_t last = 0;
  for (const auto& e : events) {
    EXPECT_TRUE(e["total"].is_null()) << e.dump();
    EXPECT_GT(e["got"].get<std::uint64_t>(), last) << e.dump();
    last = e["got"];
  }
  EXPECT_EQ(last, package.size());
}

// One refusal: what the feed offers, the fault on the package, the answer.
struct Refusal {
  std::string name;
  std::string package;
  bool tamper = false;
  nlohmann::json package_fault;  // on the package route, when not null
  std::string answer;
};

TEST_F(Install, RefusalsLeaveTheProgramAndItsFolderAsTheyWere) {
  const std::string good = program_package(this_machines_program(100000, 3));
  const std::string script =
      tar_gz({{"brask-velmo", '0', "#!/bin/sh\necho hi\n" + std::string(100, '#')}});
  const std::vector<Refusal> cases = {
      {"tampered", good, true, nullptr, texts::kSignature},
      {"cut, with its length", good, false, {{"breakAfter", 5000}}, texts::kBrokeOff},
      {"cut, without a length",
       good,
       false,
       {{"breakAfter", 5000}, {"noContentLength", true}},
       texts::kSignature},
      {"missing",
       good,
       false,
       {{"status", 404}, {"body", "Not found."}},
       std::string(texts::kDownloadStatus) + "404"},
      {"a script", script, false, nullptr, texts::kNotVelmo},
      {"two members",
       tar_gz({{"brask-velmo", '0', this_machines_program()}, {"README", '0', "read me"}}), false,
       nullptr, texts::kNotVelmo},
      {"a way out", tar_gz({{"../brask-velmo", '0', this_machines_program()}}), false, nullptr,
       texts::kNotVelmo},
      {"a way out in the prefix",
       tar_gz({{"../../brask-velmo", '0', this_machines_program(), "", true}}), false, nullptr,
       texts::kNotVelmo},
      {"a link", tar_gz({{"brask-velmo", '2', "", "/bin/sh"}}), false, nullptr, texts::kNotVelmo},
      {"a folder", tar_gz({{"brask-velmo", '5', ""}}), false, nullptr, texts::kNotVelmo},
      {"another machine's program", program_package(other_machines_program()), false, nullptr,
       texts::kNotVelmo},
      {"not an archive", gzip(this_machines_program()), false, nullptr, texts::kNotVelmo},
      {"not compressed", this_machines_program(), false, nullptr, texts::kNotVelmo},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    offer("0.5.0", &c.package, c.tamper);
    ASSERT_TRUE(check().value.is_object());
    if (!c.package_fault.is_null()) {
      nlohmann::json spec = c.package_fault;
      spec["times"] = 1;
      fault("velmo_0.5.0_linux-x86_64.tar.gz", spec);
    }
    EXPECT_EQ(install().error, c.answer);
    expect_untouched();
    // Not put back: another try needs another check.
    EXPECT_EQ(install().error, texts::kNothingPending);
  }
}

// The manifest is not signed: its version, package name and signature must
// agree, or an old signed package could pass for a new one.
TEST_F(Install, AnOlderSignedPackageOfferedAsNewerIsRefused) {
  const std::string old_package = program_package(this_machines_program(50000, 5));
  nlohmann::json older = offer("0.4.2", &old_package);
  nlohmann::json replay = older;
  replay["version"] = "0.5.0";
  fault("latest.json", {{"status", 200}, {"body", replay.dump()}, {"times", 1}});
  ASSERT_TRUE(check().value.is_object());
  EXPECT_EQ(install().error, texts::kSignature);
  expect_untouched();
  EXPECT_TRUE(progress().empty());

  // The right name in the address, but the signature vouches for another file.
  nlohmann::json renamed = older;
  renamed["version"] = "0.5.0";
  renamed["platforms"]["linux-x86_64"]["url"] =
      stand_in.origin() + package_path("0.5.0") + "?from=0.4.2";
  fault("latest.json", {{"status", 200}, {"body", renamed.dump()}, {"times", 1}});
  ASSERT_TRUE(check().value.is_object());
  EXPECT_EQ(install().error, texts::kSignature);
  expect_untouched();

  // The signature names the offered version, the address another package.
  nlohmann::json misnamed = offer("0.5.0", &old_package);
  misnamed["platforms"]["linux-x86_64"]["url"] = stand_in.origin() + package_path("0.4.2");
  fault("latest.json", {{"status", 200}, {"body", misnamed.dump()}, {"times", 1}});
  ASSERT_TRUE(check().value.is_object());
  EXPECT_EQ(install().error, texts::kSignature);
  expect_untouched();
  EXPECT_TRUE(progress().empty());
}

TEST_F(Install, OnlyWebAddressesAreFetched) {
  const std::string package = program_package(this_machines_program());
  nlohmann::json manifest = offer("0.5.0", &package);
  for (const std::string url : {std::string("file://") + program.string(),
                                std::string("ftp://127.0.0.1/velmo_0.5.0_linux-x86_64.tar.gz")}) {
    manifest["platforms"]["linux-x86_64"]["url"] = url;
    fault("latest.json", {{"status", 200}, {"body", manifest.dump()}, {"times", 1}});
    ASSERT_TRUE(check().value.is_object());
    EXPECT_EQ(install().error, texts::kNotWebAddress) << url;
    expect_untouched();
  }
}

TEST_F(Install, RedirectsStayOnTheWebAndPackagesStayWithinTheirBound) {
  const std::string next = this_machines_program(400000, 2);
  const std::string package = program_package(next);
  offer("0.5.0", &package);
  const std::string file = "velmo_0.5.0_linux-x86_64.tar.gz";
  for (const std::string elsewhere :
       {"file://" + program.string(), std::string("ftp://127.0.0.1/x")}) {
    ASSERT_TRUE(check().value.is_object());
    fault(file, {{"status", 302}, {"headers", {{"Location", elsewhere}}}, {"times", 1}});
    EXPECT_EQ(install().error, texts::kNotWebAddress) << elsewhere;
    expect_untouched();
  }

  settings->max_package_bytes = package.size() - 1;
  ASSERT_TRUE(check().value.is_object());
  EXPECT_EQ(install().error, texts::kTooLarge);
  expect_untouched();
  ASSERT_TRUE(check().value.is_object());
  fault(file, {{"noContentLength", true}, {"times", 1}});
  EXPECT_EQ(install().error, texts::kTooLarge);
  expect_untouched();

  // A redirect over http is followed.
  settings->max_package_bytes = package.size();
  ASSERT_TRUE(check().value.is_object());
  fault(file, {{"status", 307},
               {"headers", {{"Location", stand_in.origin() + package_path("0.5.0") + "?again"}}},
               {"times", 1}});
  EXPECT_EQ(install().error, kRestarting);
  EXPECT_EQ(program_bytes(), next);
}

TEST_F(Install, AFolderThatCannotBeWrittenIsRefusedBeforeDownloading) {
  const std::string package = program_package(this_machines_program());
  offer("0.5.0", &package);
  ASSERT_TRUE(check().value.is_object());
  // Root may write anywhere: check as somebody else, who cannot write here.
  bool as_root = ::geteuid() == 0;
  if (as_root) {
    ASSERT_EQ(::setresuid(65534, 65534, 0), 0);
  } else {
    std::filesystem::permissions(folder.path(), std::filesystem::perms(0555));
  }
  Reply r = install();
  if (as_root)
    ASSERT_EQ(::setresuid(0, 0, 0), 0);
  else
    std::filesystem::permissions(folder.path(), std::filesystem::perms(0755));
  EXPECT_EQ(r.error, texts::kFolderLocked);
  EXPECT_TRUE(progress().empty());
  expect_untouched();
}

// The system's files but for one step, which fails: a folder that turns
// read-only or full between the check and the new program's staging.
class FilesFailingAt : public StagedFiles {
 public:
  enum class Step { writable, stage, write, put_in_place };
  FilesFailingAt(StagedFiles& system, Step step) : system_(system), step_(step) {}

  bool folder_writable(const fs::path& folder) override {
    return step_ != Step::writable && system_.folder_writable(folder);
  }
  std::unique_ptr<ScratchFile> scratch_in(const fs::path& folder, std::string& error) override {
    return system_.scratch_in(folder, error);
  }
  std::unique_ptr<StagedFile> stage_beside(const fs::path& target, std::string& error) override {
    if (step_ == Step::stage) {
      error = "No space left on device";
      return nullptr;
    }
    auto staged = system_.stage_beside(target, error);
    if (!staged) return nullptr;
    return std::make_unique<Staged>(std::move(staged), step_);
  }
  void remove_leftovers(const fs::path& target) override { system_.remove_leftovers(target); }

 private:
  struct Staged : StagedFile {
    Staged(std::unique_ptr<StagedFile> system, Step step) : system(std::move(system)), step(step) {}
    bool write(std::string_view bytes) override {
      return step != Step::write && system->write(bytes);
    }
    std::optional<std::string> put_in_place() override {
      if (step == Step::put_in_place) return "Read-only file system";
      return system->put_in_place();
    }
    std::unique_ptr<StagedFile> system;
    Step step;
  };
  StagedFiles& system_;
  Step step_;
};

TEST_F(Install, AFolderThatFailsAtAnyStepLeavesTheProgramAsItWas) {
  using Step = FilesFailingAt::Step;
  const std::string package = program_package(this_machines_program(50000, 13));
  offer("0.5.0", &package);
  struct Case {
    const char* what;
    Step fails;
    bool downloaded;
  } cases[] = {
      {"the folder cannot be written", Step::writable, false},
      {"the new program cannot be made", Step::stage, true},
      {"the new program cannot be written", Step::write, true},
      {"the new program cannot be put in place", Step::put_in_place, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    {
      std::lock_guard lock(app.mutex_);
      app.events.clear();
    }
    ASSERT_TRUE(check().value.is_object());
    FilesFailingAt files(app.staged_files_, c.fails);
    app.staged_files_in_use = &files;
    Reply r = install();
    app.staged_files_in_use = &app.staged_files_;
    EXPECT_EQ(r.error, texts::kFolderLocked);
    EXPECT_EQ(!progress().empty(), c.downloaded);
    expect_untouched();
  }
}

// One install at a time: a second one, asked while the first downloads,
// is refused and leaves the update a check found meanwhile for later.
TEST_F(Install, ASecondInstallWhileOneRunsIsRefused) {
  const std::string next = this_machines_program(60000, 11);
  const std::string package = program_package(next);
  offer("0.5.0", &package);
  ASSERT_TRUE(check().value.is_object());
  fault("velmo_0.5.0_linux-x86_64.tar.gz", {{"bytesPerSecond", 20000}, {"times", 1}});
  auto running = std::async(std::launch::async, [this] { return install(); });
  while (progress().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // The check finds the same release while the install still downloads.
  EXPECT_TRUE(check().value.is_object());
  auto answer = std::make_shared<std::promise<Reply>>();
  std::future<Reply> second = answer->get_future();
  invoke_handler(app, command_table(), velmo::testing::json_call("update_install"),
                 [answer](Reply r) { answer->set_value(std::move(r)); });
  // Refused at once; a second install that ran instead would quit to
  // restart as well, and never answer.
  auto ready = [](auto& f, auto wait) { return f.wait_for(wait) == std::future_status::ready; };
  while (!ready(second, std::chrono::milliseconds(10)) &&
         !ready(running, std::chrono::seconds(0))) {
  }
  ASSERT_TRUE(ready(second, std::chrono::seconds(30))) << "a second install ran";
  EXPECT_EQ(second.get().error, texts::kAlreadyInstalling);
  EXPECT_EQ(running.get().error, kRestarting);
  EXPECT_EQ(program_bytes(), next);
  nlohmann::json log =
      stand_in.data("GET", "/_control/requests?prefix=" + package_path("0.5.0"), nullptr);
  EXPECT_EQ(log.size(), 1u) << "a second download ran: " << log.dump();
  auto& pending = app.state().get<PendingUpdate>();
  std::lock_guard lock(pending.mutex);
  EXPECT_TRUE(pending.update) << "the update found meanwhile was taken";
}

// An install killed between staging its program and putting it in place
// leaves the staged file beside the program: the next start removes it,
// but never one an install holds.
TEST_F(Install, AStagedProgramLeftByAKilledInstallGoesAtTheNextStart) {
  const fs::path left = folder.path() / ".brask-velmo.update-Ab12Cd";
  std::ofstream(left, std::ios::binary) << this_machines_program(100000, 4);
  const std::vector<fs::path> kept = {folder.path() / ".brask-velmo.update-notes.txt",
                                      folder.path() / ".other.update-Ab12Cd"};
  for (const auto& file : kept) std::ofstream(file) << "kept";
  std::string error;
  auto held = app.staged_files().stage_beside(program, error);
  ASSERT_TRUE(held) << error;

  velmo::testing::FakeApp started;
  started.state().manage(std::make_shared<UpdaterSettings>(*settings));
  started.program = image;
  setup_app(started);
  EXPECT_TRUE(wait_until([&] { return !fs::exists(left); }));
  for (const auto& file : kept) EXPECT_TRUE(fs::exists(file)) << file;
  EXPECT_EQ(folder_entries().size(), 4u) << "the staged file of a running install went";
}

}  // namespace
}  // namespace velmo::updates::testing
