#pragma once

namespace velmo {

// The User-Agent of every request the host makes to the service.
inline constexpr char USER_AGENT[] = "BraskVelmo-Desktop/0.4.1";

}  // namespace velmo
