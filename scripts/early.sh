#!/usr/bin/env bash
# Long checks that need no desktop session, only the processor (the sanitizer
# trees' builds, the web client's unit tests), start at the beginning of a
# test run, one after another at idle priority, beside the end-to-end
# journeys: they take only the time the journeys leave, never a journey's.
# Their tests come later, wait for that early run and answer as it did. A
# test whose check did not start early (a plain `ctest`, a rerun, the cost
# table) runs it itself.
#   early.sh take DIR NAME WORKDIR CMD...  a test's command
#   early.sh chain                         runs, in the background, the checks
#                                          whose take arguments come on standard
#                                          input, one a line, shell-quoted
#                                          (scripts/early-checks.mjs); prints
#                                          the runner's process id and DIR
#   early.sh finish PID DIR                stops the chain if it still runs,
#                                          and removes what it left
#   early.sh width JOBS                    how many compilers an early build
#                                          runs at once (see below)
# DIR holds NAME.pending (the early run's process, until NAME.rc), NAME.log
# and NAME.rc; the checks see VELMO_EARLY=1.
set -uo pipefail
step=${1:-}

case $step in
take)
  dir=$2 name=$3 workdir=$4
  shift 4
  pending=$dir/$name.pending rc=$dir/$name.rc log=$dir/$name.log
  if [[ -e $pending ]]; then
    runner=$(<"$pending")
    # Checks take minutes: a look a second costs nothing. A runner that is
    # gone (its number may be another process's by now) leaves it to us.
    running() { grep -qs early.sh "/proc/$runner/cmdline"; }
    while [[ ! -s $rc ]] && running; do sleep 1; done
    if [[ -s $rc ]]; then
      status=$(<"$rc")
      cat "$log"
      rm -f "$pending" "$log" "$rc"
      exit "$status"
    fi
    # The early run was stopped before this check ended: run it here.
    rm -f "$pending" "$log" "$rc"
  fi
  cd "$workdir" && exec "$@"
  ;;
chain)
  mapfile -t checks
  ((${#checks[@]})) || exit 0
  eval "first=(${checks[0]})"
  claimed=${first[0]}/.claimed
  rm -f "$claimed"
  # The runner leads a process group of its own, which the caller stops whole.
  set -m
  (
    # Every check is claimed before the tests start, so none runs twice.
    for line in "${checks[@]}"; do
      eval "args=($line)"
      mkdir -p "${args[0]}"
      rm -f "${args[0]}/${args[1]}".{log,rc}
      echo "$BASHPID" >"${args[0]}/${args[1]}.pending"
    done
    touch "$claimed"
    for line in "${checks[@]}"; do
      eval "args=($line)"
      dir=${args[0]} name=${args[1]} workdir=${args[2]}
      (cd "$workdir" && VELMO_EARLY=1 exec chrt --idle 0 "${args[@]:3}") >"$dir/$name.log" 2>&1
      echo $? >"$dir/$name.rc"
    done
    touch "$dir/.done"
  ) >/dev/null 2>&1 &
  runner=$!
  until [[ -e $claimed ]]; do
    kill -0 "$runner" 2>/dev/null || exit 1
    sleep 0.1
  done
  # The caller stops the chain (kill -- -PID) if its run ends first, and
  # then removes DIR (early.sh finish).
  echo "$runner ${first[0]}"
  ;;
finish)
  runner=$2 dir=$3
  [[ -e $dir/.done ]] || kill -- "-$runner" 2>/dev/null
  rm -rf "$dir"
  ;;
width)
  # An early build runs at idle priority, so the journeys' processes always
  # come first on the cores this run was given, and the compilers take what
  # those leave. What bounds it is memory: a compiler of these trees takes up
  # to 3 GiB, and the journeys' sessions need theirs. (The machine's load
  # average says nothing here: it counts every core's work, also the work of
  # cores this run may not use, so it held a busy machine's early builds to
  # one compiler for the whole run.)
  jobs=$2
  free_kib=$(awk '/^MemAvailable:/ { print $2 }' /proc/meminfo 2>/dev/null)
  fit=$(((${free_kib:-0} - 4 * 1024 * 1024) / (3 * 1024 * 1024)))
  echo $((fit < 1 ? 1 : fit < jobs ? fit : jobs))
  ;;
*)
  echo "usage: early.sh take DIR NAME WORKDIR CMD... | early.sh chain | early.sh finish PID DIR | early.sh width JOBS" >&2
  exit 2
  ;;
esac
