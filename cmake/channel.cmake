# Build-time constants of the release channel. Every value that names the
# service lives here, so the host constants and the content-security policy
# cannot disagree. Defaults point at the local service stand-in.
set(VELMO_CHANNEL "dev" CACHE STRING "Release channel name")
set(VELMO_API_BASE "http://localhost:4100/api" CACHE STRING "Service API base")
set(VELMO_WS_BASE "ws://localhost:4100" CACHE STRING "Service WebSocket base")
set(VELMO_SITE_ORIGIN "http://localhost:4100" CACHE STRING "Service web site origin")
set(VELMO_RELEASE_DIR "http://localhost:4100/releases/velmo/dev/" CACHE STRING "Release feed directory")
set(VELMO_RELEASE_ORIGIN "http://localhost:4100" CACHE STRING "Release host origin (video embed frames)")
set(VELMO_DEV_API_HOST "api.dev.torvane.com" CACHE STRING "Development API host (realtime stream)")
set(VELMO_PROD_API_HOST "api.torvane.com" CACHE STRING "Production API host (realtime stream)")
# Minisign public key (base64 of its two-line text) that verifies updates.
set(VELMO_DEFAULT_UPDATER_PUBKEY "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgOEI1REU0MTQ2QzQ1OUU2NApSV1JrbmtWc0ZPUmRpNDdVQTRvbmdoWmdDTVY3aUwrR0dPeFNZTjdVZVkxYmJZYXJNWlVSKzltNwo=")
set(VELMO_UPDATER_PUBKEY "${VELMO_DEFAULT_UPDATER_PUBKEY}" CACHE STRING "Release-signature public key")
if(VELMO_UPDATER_PUBKEY STREQUAL "")
  # An empty key would make every update unverifiable.
  set(VELMO_UPDATER_PUBKEY "${VELMO_DEFAULT_UPDATER_PUBKEY}" CACHE STRING "Release-signature public key" FORCE)
endif()
