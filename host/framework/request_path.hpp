#pragma once

#include <string>
#include <string_view>

namespace velmo {

// The path of a request's URL with its query ("?" and what follows, when
// there is one), exactly as the page wrote them: every percent-escape stays
// as it came, even one of a character that needs none, so that a rule over
// the path sees what was asked for. The fragment is left out.
std::string path_as_written(std::string_view uri);

}  // namespace velmo
