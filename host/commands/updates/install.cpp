#include "commands/updates/install.hpp"

#include "commands/updates/feed_client.hpp"
#include "commands/updates/minisign.hpp"
#include "commands/updates/package.hpp"
#include "commands/updates/texts.hpp"
#include "framework/text.hpp"
#include "service/service.hpp"

namespace velmo::updates {
namespace {

// The last path segment of a URL, without query or fragment.
std::string url_file_name(const std::string& url) {
  std::string path = url.substr(0, url.find_first_of("?#"));
  std::size_t authority = path.find("://");
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos || (authority != std::string::npos && slash < authority + 3))
    return "";
  return path.substr(slash + 1);
}

// The signature must vouch for this very package: the manifest is not
// signed, so an old signed package could otherwise be offered as new.
std::optional<Signature> signature_for(const OfferedRelease& offer, const PublicKey& key,
                                       const std::string& expected_name) {
  if (url_file_name(offer.url) != expected_name) return std::nullopt;
  auto sig = read_signature(offer.signature);
  if (!sig || !trusted_comment_verifies(key, *sig)) return std::nullopt;
  if (signed_file_name(*sig) != expected_name) return std::nullopt;
  return sig;
}

std::string download_refusal(const PackageDownload& d) {
  switch (d.end) {
    case PackageDownload::End::complete:
      return "";
    case PackageDownload::End::unreachable:
      return texts::kUnreachable;
    case PackageDownload::End::status:
      return texts::kDownloadStatus + std::to_string(d.status);
    case PackageDownload::End::broken:
      return texts::kBrokeOff;
    case PackageDownload::End::too_large:
      return texts::kTooLarge;
    case PackageDownload::End::sink_failed:
      return texts::kFolderLocked;
    case PackageDownload::End::refused_url:
      return texts::kNotWebAddress;
  }
  return texts::kBrokeOff;
}

}  // namespace

Task<std::optional<std::string>> install_release(OfferedRelease offer, UpdaterSettings settings,
                                                 InstallPlace place, InstallTrust trust,
                                                 InstallProgress progress) {
  if (!place.program || !place.files) co_return texts::kFolderLocked;
  StagedFiles& files = *place.files;
  const std::filesystem::path program = place.program->file();
  const std::filesystem::path folder = program.parent_path();
  if (program.empty()) co_return texts::kFolderLocked;
  if (!is_http_url(offer.url)) co_return texts::kNotWebAddress;

  const std::string expected_name = settings.package_name(offer.version.to_string());
  auto key = read_public_key(trust.public_key);
  if (!key) co_return texts::kSignature;
  auto sig = signature_for(offer, *key, expected_name);
  if (!sig) co_return texts::kSignature;

  auto open_scratch = [&]() -> std::unique_ptr<ScratchFile> {
    std::string error;
    if (!files.folder_writable(folder)) return nullptr;
    return files.scratch_in(folder, error);
  };
  std::unique_ptr<ScratchFile> scratch = co_await on_blocking_pool(open_scratch);
  if (!scratch) co_return texts::kFolderLocked;
  // Fed on the pool for blocking work, one batch after another.
  auto digest = std::make_shared<PackageDigest>();
  FeedRequest how;
  how.connect_limit = settings.connect_limit;
  how.stall_limit = settings.stall_limit;
  how.user_agent = USER_AGENT;
  how.max_bytes = settings.max_package_bytes;
  ScratchFile& kept = *scratch;
  std::function<bool(std::string_view)> keep = [digest, &kept](std::string_view bytes) {
    digest->add(bytes);
    return kept.append(bytes);
  };
  PackageDownload download = co_await download_package(offer.url, how, keep, progress);
  if (download.end != PackageDownload::End::complete) co_return download_refusal(download);
  if (!digest_verifies(*key, *sig, digest->finish())) co_return texts::kSignature;

  auto put_in_place = [&]() -> std::optional<std::string> {
    std::string error;
    auto staged = files.stage_beside(program, error);
    if (!staged || !scratch->rewind()) return texts::kFolderLocked;
    Unpacked unpacked =
        unpack_program([&](char* out, std::size_t max) { return scratch->read(out, max); },
                       [&](std::string_view bytes) { return staged->write(bytes); },
                       trust.program_name, settings.max_package_bytes);
    switch (unpacked) {
      case Unpacked::program:
        break;
      case Unpacked::not_the_program:
        return texts::kNotVelmo;
      case Unpacked::read_failed:
      case Unpacked::write_failed:
        return texts::kFolderLocked;
    }
    scratch.reset();
    if (staged->put_in_place()) return texts::kFolderLocked;
    return std::nullopt;
  };
  co_return co_await on_blocking_pool(put_in_place);
}

}  // namespace velmo::updates
