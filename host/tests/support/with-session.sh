#!/usr/bin/env bash
# Runs a command inside a private desktop session: its own X display
# (Xvfb), its own D-Bus session bus and an unlocked keyring. Safe to run
# many at once. Usage: with-session.sh [--no-x] [--no-keyring] CMD ARGS...
set -euo pipefail
use_x=1 use_keyring=1
while [[ ${1:-} == --no-* ]]; do
  case $1 in
    --no-x) use_x=0 ;;
    --no-keyring) use_keyring=0 ;;
  esac
  shift
done
if [[ -z ${VELMO_INNER_SESSION:-} ]]; then
  export VELMO_INNER_SESSION=1
  home=$(mktemp -d)
  trap 'rm -rf "$home"' EXIT
  export HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data \
    XDG_CACHE_HOME=$home/cache XDG_RUNTIME_DIR=$home/run
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
  args=()
  ((use_x)) || args+=(--no-x)
  ((use_keyring)) || args+=(--no-keyring)
  if ((use_x)); then
    exec xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- "$0" "${args[@]}" "$@"
  fi
  exec dbus-run-session -- "$0" "${args[@]}" "$@"
fi
if ((use_keyring)); then
  # The keyring answers org.freedesktop.secrets on this private bus only.
  eval "$(printf 'test' | gnome-keyring-daemon --unlock --components=secrets 2>/dev/null)"
  export GNOME_KEYRING_CONTROL
fi
# Quieter web views: no accessibility bus, no portals.
export NO_AT_BRIDGE=1 GTK_USE_PORTAL=0
exec "$@"
