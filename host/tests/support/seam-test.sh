#!/usr/bin/env bash
# The platform is reached only through os/: no host source outside its
# Linux backend includes a platform library's headers (the tests may).
set -uo pipefail
host=$(cd "$(dirname "$0")/../.." && pwd)
pattern='#[[:space:]]*include[[:space:]]*<(glib|glib-object|gio/|gtk/|gdk/|gdk-pixbuf/|webkit2/|libsoup/|libsecret/|X11/|elf\.h)'
found=$(cd "$host" && grep -rlE "$pattern" --include='*.cpp' --include='*.hpp' . |
  grep -vE '^\./(os/linux|tests|fuzz)/' | sort)
if [[ -n "$found" ]]; then
  echo "FAIL: platform headers outside os/linux:" >&2
  echo "$found" >&2
  exit 1
fi
echo "ok: only os/linux includes the platform's headers"
