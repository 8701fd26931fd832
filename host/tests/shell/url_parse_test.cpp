#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "commands/shell/url_parse.hpp"

namespace velmo {
namespace {

TEST(UrlParse, AcceptsAndSerialisesLikeABrowser) {
  struct Case {
    std::string input;
    std::optional<std::string> href;
  } cases[] = {
      {"velmo://message/ws-1/m-2", "velmo://message/ws-1/m-2"},
      {"velmo://message/ws-1/m-2///", "velmo://message/ws-1/m-2///"},
      {"VELMO://message/ws-1/m-2", "velmo://message/ws-1/m-2"},
      {"velmo://Message/ws-1/m-2", "velmo://Message/ws-1/m-2"},
      {" \x01velmo://message/ws-1/m-2\n ", "velmo://message/ws-1/m-2"},
      {"velmo://message/ws-1/m\t-\r2", "velmo://message/ws-1/m-2"},
      {"velmo://message/ws-1/./m-2", "velmo://message/ws-1/m-2"},
      {"velmo://message/ws-1/x/../m-2", "velmo://message/ws-1/m-2"},
      {"velmo://message/a b/c", "velmo://message/a%20b/c"},
      {"velmo://message/\xC3\xA4/b", "velmo://message/%C3%A4/b"},
      {"velmo://message/%zz/b", "velmo://message/%zz/b"},
      {"velmo://message/a/b?x=1#top", "velmo://message/a/b?x=1#top"},
      {"velmo://user:pw@message/a/b", "velmo://user:pw@message/a/b"},
      {"velmo://", "velmo://"},
      {"velmo:", "velmo:"},
      {"velmo:/message/a", "velmo:/message/a"},
      {"mailto:someone@example.com", "mailto:someone@example.com"},
      {"http://EXAMPLE.com/a/../b", "http://example.com/b"},
      {"http://ex%41mple.com", "http://example.com/"},
      {"https://example.com:443/x", "https://example.com/x"},
      {"http://example.com:8080/?q='x'", "http://example.com:8080/?q=%27x%27"},
      {"http:\\\\example.com\\a", "http://example.com/a"},
      {"http://a@@b/", "http://a%40@b/"},
      {"ws://h:/", "ws://h/"},
      {"http://0x7f.1/", "http://127.0.0.1/"},
      {"http://4294967295/", "http://255.255.255.255/"},
      {"http://[1:0:0:0:0:0:0:1]:80/", "http://[1::1]/"},
      {"http://[::ffff:1.2.3.4]/", "http://[::ffff:102:304]/"},
      {"http://b\xC3\xBC"
       "cher.de/",
       "http://xn--bcher-kva.de/"},
      {"file:///C|/x/../y", "file:///C:/y"},
      {"file://localhost/etc", "file:///etc"},
      // Not URLs at all.
      {"", std::nullopt},
      {"not a url", std::nullopt},
      {"/message/a/b", std::nullopt},
      {"message/a/b", std::nullopt},
      {"1velmo://x", std::nullopt},
      {"velmo://mes sage/a/b", std::nullopt},
      {"velmo://a<b/", std::nullopt},
      {"http://", std::nullopt},
      {"http://@/", std::nullopt},
      {"http://exa mple.com/", std::nullopt},
      {"http://exa%20mple.com/", std::nullopt},
      {"https://example.com:99999/", std::nullopt},
      {"https://example.com:8o/", std::nullopt},
      {"http://[::1/", std::nullopt},
      {"http://[::1::2]/", std::nullopt},
      {"http://1.2.3.4.5/", std::nullopt},
      {"http://1.2.3.256/", std::nullopt},
      {"http://4294967296/", std::nullopt},
      {"http://foo.09/", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_url(c.input), c.href) << c.input;
}

}  // namespace
}  // namespace velmo
