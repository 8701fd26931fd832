// The embedded asset table: a lookup answers only the entry whose key is
// exactly the path, and resolving always ends at one of the candidates it
// promises, the page itself at worst.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "context/assets.hpp"
#include "fuzz_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view path(reinterpret_cast<const char*>(data), size);
  const velmo::assets::AssetTable& table = velmo::assets::embedded_assets();
  const std::string rooted =
      !path.empty() && path.front() == '/' ? std::string(path) : "/" + std::string(path);

  if (const auto* entry = table.find(path)) {
    FUZZ_CHECK(std::string_view(entry->key) == rooted);
    FUZZ_CHECK(entry->offset + entry->size >= entry->offset);
  }

  const auto* resolved = table.resolve(path);
  FUZZ_CHECK(resolved != nullptr);
  const std::string_view key = resolved->key;
  FUZZ_CHECK(key == rooted || key == rooted + ".html" || key == rooted + "/index.html" ||
             key == "/index.html");
  return 0;
}
