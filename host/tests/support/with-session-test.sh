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
