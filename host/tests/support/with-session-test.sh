#!/usr/bin/env bash
# A process that a session's command leaves running ends with the session.
# Left running, it would keep the session's output open, and a test runner
# reading that output to its end would wait for it.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
marker="velmo-leftover-$$"
# The leftover lets go of the output, so that a failure here fails rather than hangs.
if ! "$here/with-session.sh" --no-x --no-keyring bash -c "(exec -a $marker sleep 600) >/dev/null 2>&1 &"; then
  echo "FAIL: the session's command failed" >&2
  exit 1
fi
if pgrep -f "$marker" >/dev/null; then
  pkill -f "$marker"
  echo "FAIL: a process of the session outlived it" >&2
  exit 1
fi
echo "ok: nothing of the session outlived it"

# A service installed on the machine never starts on the session's bus: a
# desktop's notification daemon, say, would answer in place of the one a
# test starts, or where a test wants none. Here one is installed where the
# desktop's bus looks for services ($XDG_DATA_DIRS), and asked for by name.
installed=$(mktemp -d)
trap 'rm -rf "$installed"' EXIT
mkdir -p "$installed/dbus-1/services"
started="$installed/started"
printf '[D-BUS Service]\nName=org.freedesktop.Notifications\nExec=/bin/sh -c "touch %s"\n' "$started" \
  >"$installed/dbus-1/services/org.example.Notifier.service"
XDG_DATA_DIRS="$installed:${XDG_DATA_DIRS:-/usr/local/share:/usr/share}" \
  "$here/with-session.sh" --no-x --no-keyring \
  gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
  --method org.freedesktop.DBus.StartServiceByName org.freedesktop.Notifications 0 >/dev/null 2>&1
if [[ -e $started ]]; then
  echo "FAIL: the session's bus started a service installed on the machine" >&2
  exit 1
fi
echo "ok: the session's bus starts no service installed on the machine"
