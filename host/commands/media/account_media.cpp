#include "commands/media/account_media.hpp"

#include "commands/media/chunk_store.hpp"
#include "commands/media/disk_cache.hpp"
#include "platform/app.hpp"

namespace velmo {

std::uint64_t media_account_epoch(App& app) {
  return app.state().get<MediaAccount>().epoch();
}

bool media_account_current(App& app, std::uint64_t epoch) {
  return media_account_epoch(app) == epoch;
}

void forget_account_media(App& app) {
  // First the epoch, so a fetch that ends while the caches empty stores nothing.
  app.state().get<MediaAccount>().advance();
  app.state().get<ChunkStore>().clear();
  remove_media_folder(app);
}

}  // namespace velmo
