#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <tuple>

#include "context/app_context.hpp"
#include "context/content_type.hpp"
#include "context/csp.hpp"
#include "service/service.hpp"

namespace velmo {
namespace {

const assets::AssetTable& table() {
  return assets::embedded_assets();
}

std::string plain(const assets::AssetEntry* e) {
  auto bytes = assets::decompress(table().stored(*e), e->plain_size);
  return bytes ? *bytes : std::string("<corrupt>");
}

TEST(AssetTable, EveryBuiltFileRoundTripsByExactPath) {
  namespace fs = std::filesystem;
  size_t files = 0;
  for (const auto& f : fs::recursive_directory_iterator(VELMO_WEB_DIST)) {
    if (!f.is_regular_file()) continue;
    ++files;
    std::string key = "/" + fs::relative(f.path(), VELMO_WEB_DIST).generic_string();
    const auto* e = table().find(key);
    ASSERT_NE(e, nullptr) << key;
    EXPECT_EQ(std::string(e->key), key);
    std::ifstream in(f.path(), std::ios::binary);
    std::ostringstream want;
    want << in.rdbuf();
    EXPECT_EQ(plain(e), want.str()) << key;
  }
  EXPECT_EQ(files, table().entries_len);
}

TEST(AssetTable, UnknownPathsFallBackToThePage) {
  for (const char* path : {"/", "/workspace/ws-1", "/emoji/not-there.png", "", "/index"}) {
    const auto* e = table().resolve(path);
    ASSERT_NE(e, nullptr) << path;
    EXPECT_STREQ(e->key, "/index.html") << path;
  }
  EXPECT_EQ(table().find("/INDEX.HTML"), nullptr);
  EXPECT_EQ(table().find("/index.htm"), nullptr);
}

TEST(AssetTable, ThePageHoldsOnlyTheRootAndItsModuleScript) {
  std::string page = plain(table().find("/index.html"));
  EXPECT_NE(page.find("<title>Velmo</title>"), std::string::npos);
  EXPECT_NE(page.find("<div id=\"root\"></div>"), std::string::npos);
  EXPECT_NE(page.find("type=\"module\" crossorigin"), std::string::npos);
  EXPECT_NE(page.find("rel=\"stylesheet\" crossorigin"), std::string::npos);
}

TEST(ContentType, SignatureFirstThenExtension) {
  struct Case {
    const char* path;
    std::string bytes;
    const char* want;
  } cases[] = {
      {"/a.png", std::string("\x89PNG\r\n\x1a\n", 8) + "rest", "image/png"},
      {"/picture.txt", std::string("\x89PNG\r\n\x1a\n", 8), "image/png"},
      {"/rive/rive.wasm", std::string("\0asm\1\0\0\0", 8), "application/wasm"},
      {"/assets/index-AbCd1234.js", "export const a = 1;", "text/javascript"},
      {"/assets/index-AbCd1234.css", "body{}", "text/css"},
      {"/index.html", "<!doctype html>", "text/html"},
      {"/f.woff2", "wOF2....", "font/woff2"},
      {"/sounds/velmo-tick.wav", "RIFF\x10\0\0\0WAVEfmt ", "audio/wav"},
      {"/unknown.bin", "??", "application/octet-stream"},
      {"/NOEXT", "plain", "application/octet-stream"},
  };
  for (const auto& c : cases) EXPECT_EQ(content_type_for(c.path, c.bytes), c.want) << c.path;
}

std::map<std::string, std::string> directives(const std::string& text) {
  std::map<std::string, std::string> out;
  std::stringstream ss(text);
  std::string part;
  while (std::getline(ss, part, ';')) {
    while (!part.empty() && part.front() == ' ') part.erase(0, 1);
    auto space = part.find(' ');
    out[part.substr(0, space)] = part.substr(space + 1);
  }
  return out;
}

TEST(Csp, ProductionPolicyHasTheTwelveDirectives) {
  auto d = directives(csp_text(production_csp()));
  EXPECT_EQ(d.size(), 12u);
  EXPECT_EQ(d["base-uri"], "'none'");
  EXPECT_EQ(d["default-src"], "'self'");
  EXPECT_EQ(d["font-src"], "'self' data:");
  EXPECT_EQ(d["form-action"], "'none'");
  EXPECT_EQ(d["img-src"], "'self' data: blob: https: bvfile: http://bvfile.localhost");
  EXPECT_EQ(d["media-src"], "'self' blob: bvfile: http://bvfile.localhost");
  EXPECT_EQ(d["object-src"], "'none'");
  EXPECT_EQ(d["script-src"], "'self' 'wasm-unsafe-eval'");
  EXPECT_EQ(d["style-src"], "'self' 'unsafe-inline'");
  EXPECT_EQ(d["worker-src"], "'self' blob:");
  EXPECT_EQ(d["connect-src"].rfind(
                "'self' ipc: http://ipc.localhost bvfile: http://bvfile.localhost wss://", 0),
            0u);
  EXPECT_TRUE(d["connect-src"].ends_with(" ws://localhost:4100"));
  EXPECT_TRUE(d["frame-src"].ends_with(" bvfile: http://bvfile.localhost"));
}

TEST(Csp, DevelopmentPolicyDiffersInTwoDirectives) {
  auto prod = directives(csp_text(production_csp()));
  auto dev = directives(csp_text(development_csp()));
  EXPECT_EQ(dev["connect-src"], prod["connect-src"] + " ws://localhost:1420 http://localhost:1420");
  EXPECT_EQ(dev["script-src"], "'self' 'unsafe-inline' 'wasm-unsafe-eval'");
  dev.erase("connect-src"), dev.erase("script-src");
  prod.erase("connect-src"), prod.erase("script-src");
  EXPECT_EQ(dev, prod);
}

TEST(Csp, PageDigestsJoinScriptSrc) {
  const std::string digest = "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='";
  auto d = directives(csp_text(production_csp(), {digest}));
  EXPECT_EQ(d["script-src"], "'self' 'wasm-unsafe-eval' " + digest);
  // The host's own scripts are user scripts, outside the policy: the page's
  // answer allows no inline script at all.
  ContextInputs inputs;
  inputs.assets = &table();
  AppContext ctx = build_context(inputs);
  EXPECT_TRUE(ctx.script_digests_for("/index.html").empty());
  EXPECT_EQ(directives(csp_text(ctx.csp, ctx.script_digests_for("/index.html")))["script-src"],
            "'self' 'wasm-unsafe-eval'");
}

// The program is the version its build names, and says so in its user agent;
// a name that is no version stops start-up.
TEST(Context, TheVersionIsTheBuildsOwn) {
  ContextInputs inputs;
  inputs.assets = &table();
  EXPECT_EQ(build_context(inputs).version.to_string(), build::VERSION);
  EXPECT_EQ(std::string(USER_AGENT), std::string("BraskVelmo-Desktop/") + build::VERSION);
  inputs.version = "2.13.7";
  const SemVer other = build_context(inputs).version;
  EXPECT_EQ(std::make_tuple(other.major, other.minor, other.patch), std::make_tuple(2u, 13u, 7u));
  inputs.version = "0.4";
  EXPECT_THROW(build_context(inputs), std::logic_error);
}

TEST(Context, IdentityWindowAndPlugins) {
  ContextInputs inputs;
  inputs.assets = &table();
  AppContext ctx = build_context(inputs);
  EXPECT_EQ(ctx.identifier, "com.torvane.velmo");
  ASSERT_EQ(ctx.windows.size(), 1u);
  const auto* w = ctx.window("main");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->title, "Velmo");
  EXPECT_EQ(ctx.plugins["deep-link"]["desktop"]["schemes"], nlohmann::json({"velmo"}));
  EXPECT_TRUE(ctx.plugins["updater"].contains("pubkey"));
  EXPECT_FALSE(ctx.plugins["updater"].contains("endpoints"));
  ASSERT_TRUE(ctx.default_window_icon.has_value());
  EXPECT_EQ(
      ctx.default_window_icon->rgba.size(),
      static_cast<size_t>(ctx.default_window_icon->width) * ctx.default_window_icon->height * 4);
}

TEST(SemVer, ParsesAndOrders) {
  EXPECT_FALSE(SemVer::parse("0.4"));
  EXPECT_FALSE(SemVer::parse("01.4.1"));
  EXPECT_FALSE(SemVer::parse("0.4.1-"));
  auto v = SemVer::parse("1.2.3-beta.2+build.7");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->pre, "beta.2");
  EXPECT_EQ(v->build, "build.7");
  const char* ordered[] = {"0.4.1-alpha",  "0.4.1-alpha.1", "0.4.1-beta",
                           "0.4.1-beta.2", "0.4.1-beta.11", "0.4.1",
                           "0.4.2",        "0.10.0",        "1.0.0"};
  for (size_t i = 0; i + 1 < std::size(ordered); ++i)
    EXPECT_LT(*SemVer::parse(ordered[i]), *SemVer::parse(ordered[i + 1])) << ordered[i];
}

}  // namespace
}  // namespace velmo
