#pragma once

namespace velmo {

// The secret-store entry holding the service token.
inline constexpr char CREDENTIAL_TARGET[] = "BraskVelmo/auth_token";

}  // namespace velmo
