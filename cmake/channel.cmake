# Build-time constants of the release channel. Every value that names the
# service lives here, so the host constants and the content-security policy
# cannot disagree. Defaults point at the local service stand-in.
set(VELMO_CHANNEL "dev" CACHE STRING "Release channel name")
set(VELMO_API_BASE "http://localhost:4100/api" CACHE STRING "Service API base")
set(VELMO_WS_BASE "ws://localhost:4100" CACHE STRING "Service WebSocket base")
set(VELMO_SITE_ORIGIN "http://localhost:4100" CACHE STRING "Service web site origin")
set(VELMO_RELEASE_ORIGIN "http://localhost:4100" CACHE STRING "Release host origin (video embed frames)")
set(VELMO_DEV_API_HOST "api.dev.torvane.com" CACHE STRING "Development API host (realtime stream)")
set(VELMO_PROD_API_HOST "api.torvane.com" CACHE STRING "Production API host (realtime stream)")

# Updates: the release feed's folder and the minisign public key (base64 of
# its two-line text) that verifies its packages. A build as it ships has
# updates off until both are given, the feed over https; the program refuses
# the stand-in's test key there whatever it is given.
set(VELMO_RELEASE_DIR "" CACHE STRING "Release feed folder, https, ending in / (empty: updates off)")
set(VELMO_UPDATER_PUBKEY "" CACHE STRING "Release-signature public key (empty: updates off)")

# The stand-in's test release key: its secret is in
# devserver/testdata/release-signing.json, so only the test build trusts it,
# with the stand-in's plain-http feed.
set(VELMO_TEST_UPDATER_PUBKEY "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgOEI1REU0MTQ2QzQ1OUU2NApSV1JrbmtWc0ZPUmRpNDdVQTRvbmdoWmdDTVY3aUwrR0dPeFNZTjdVZVkxYmJZYXJNWlVSKzltNwo=")
set(VELMO_TEST_RELEASE_DIR "http://localhost:4100/releases/velmo/dev/")

# What a build gets for the key and the feed the builder left empty: the
# stand-in's in the test build, nothing in a build as it ships.
function(velmo_update_defaults test_build key_var dir_var)
  if(test_build)
    set(${key_var} "${VELMO_TEST_UPDATER_PUBKEY}" PARENT_SCOPE)
    set(${dir_var} "${VELMO_TEST_RELEASE_DIR}" PARENT_SCOPE)
  else()
    set(${key_var} "" PARENT_SCOPE)
    set(${dir_var} "" PARENT_SCOPE)
  endif()
endfunction()

if(NOT VELMO_TEST_BUILD)
  # A build tree configured before these defaults changed still holds the
  # stand-in's key and feed in its cache: never ship them.
  if(VELMO_UPDATER_PUBKEY STREQUAL VELMO_TEST_UPDATER_PUBKEY)
    set(VELMO_UPDATER_PUBKEY "" CACHE STRING "Release-signature public key (empty: updates off)" FORCE)
  endif()
  if(VELMO_RELEASE_DIR STREQUAL VELMO_TEST_RELEASE_DIR)
    set(VELMO_RELEASE_DIR "" CACHE STRING "Release feed folder, https, ending in / (empty: updates off)" FORCE)
  endif()
endif()

velmo_update_defaults("${VELMO_TEST_BUILD}" _velmo_default_key _velmo_default_dir)
# The values the program is built with (host/context/constants.hpp).
set(VELMO_BUILD_UPDATER_PUBKEY "${VELMO_UPDATER_PUBKEY}")
if(VELMO_BUILD_UPDATER_PUBKEY STREQUAL "")
  set(VELMO_BUILD_UPDATER_PUBKEY "${_velmo_default_key}")
endif()
set(VELMO_BUILD_RELEASE_DIR "${VELMO_RELEASE_DIR}")
if(VELMO_BUILD_RELEASE_DIR STREQUAL "")
  set(VELMO_BUILD_RELEASE_DIR "${_velmo_default_dir}")
endif()
