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
  const auto dir = app.state().get<MediaDir>().get();
  std::optional<std::filesystem::path> aside;
  // With the epoch, in one step: a store of the old account either ended
  // before, in the folder now set aside, or finds the epoch changed.
  app.state().get<MediaAccount>().change([&] {
    if (dir) aside = set_media_folder_aside(*dir);
  });
  app.state().get<ChunkStore>().clear();
  // Thousands of files take seconds to remove: nobody waits for that.
  if (aside) Runtime::get().spawn_blocking([aside] { remove_set_aside(*aside); });
}

}  // namespace velmo
