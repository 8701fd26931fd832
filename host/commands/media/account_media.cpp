#include "commands/media/account_media.hpp"

#include "commands/media/chunk_store.hpp"
#include "commands/media/disk_cache.hpp"
#include "framework/runtime.hpp"
#include "os/app.hpp"

namespace velmo {

std::uint64_t media_account_epoch(App& app) {
  return app.state().get<MediaAccount>().epoch();
}

bool media_account_current(App& app, std::uint64_t epoch) {
  return media_account_epoch(app) == epoch;
}

void forget_account_media(App& app) {
  MediaDir& media_dir = app.state().get<MediaDir>();
  MediaAccount& account = app.state().get<MediaAccount>();
  const auto dir = media_dir.folder();
  SetAside aside;
  std::uint64_t epoch = 0;
  // With the epoch, in one step: a store of the old account either ended
  // before, in the folder now set aside, or finds the epoch changed.
  account.change([&] {
    epoch = account.epoch();
    if (!dir) return;
    aside = set_media_folder_aside(*dir);
    // Still there, the old account's files are never served: no look-up
    // finds them, no store adds to them, until the folder is empty.
    if (aside.outcome == SetAside::Outcome::stuck)
      media_dir.turn_off();
    else
      media_dir.turn_on();
  });
  app.state().get<ChunkStore>().clear();
  // Thousands of files take seconds to remove: nobody waits for that.
  if (aside.outcome == SetAside::Outcome::moved)
    Runtime::get().spawn_blocking([folder = aside.folder] { remove_set_aside(folder); });
  if (aside.outcome == SetAside::Outcome::stuck)
    Runtime::get().spawn_blocking([&app, folder = aside.folder, epoch] {
      if (empty_media_folder(folder)) media_cache_on_if_current(app, epoch);
    });
}

void media_cache_on_if_current(App& app, std::uint64_t epoch) {
  MediaDir& media_dir = app.state().get<MediaDir>();
  app.state().get<MediaAccount>().keep_if_current(epoch, [&] { media_dir.turn_on(); });
}

void open_media_folder(App& app, std::filesystem::path dir) {
  app.state().get<MediaDir>().set(dir, false);
  const std::uint64_t epoch = media_account_epoch(app);
  Runtime::get().spawn_blocking([&app, dir = std::move(dir), epoch] {
    if (media_folder_can_change(dir)) media_cache_on_if_current(app, epoch);
    remove_media_leftovers(dir);
  });
}

}  // namespace velmo
