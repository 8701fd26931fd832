#!/usr/bin/env bash
# Runs a command inside a private desktop session: its own network
# namespace (so each test has its own loopback and its own port 4100), its
# own X display (Xvfb), its own D-Bus session bus and an unlocked keyring.
# Safe to run many at once.
#
# The desktop asks for reduced motion (GTK's animations setting, which the
# web view answers prefers-reduced-motion from) and a steady caret, so
# nothing on a page moves or repaints while a test waits: a session that
# tests motion itself says --motion. Web views paint on the CPU: this
# display has no GPU, and emulating one in software (shader compiles in
# every new web process, GL in the X server) cost more than the painting it
# stood in for.
# Usage: with-session.sh [--no-x] [--no-keyring] [--motion] CMD ARGS...
set -euo pipefail
use_x=1 use_keyring=1 motion=0
while [[ ${1:-} == --no-* || ${1:-} == --motion ]]; do
  case $1 in
    --no-x) use_x=0 ;;
    --no-keyring) use_keyring=0 ;;
    --motion) motion=1 ;;
  esac
  shift
done
args=()
((use_x)) || args+=(--no-x)
((use_keyring)) || args+=(--no-keyring)
((motion)) && args+=(--motion)

# Step 1: a loopback of our own. As root a plain network namespace; else a
# user namespace that maps us to root inside it.
if [[ -z ${VELMO_SESSION_NET:-} ]]; then
  export VELMO_SESSION_NET=1
  ns=(unshare --net)
  [[ $(id -u) -eq 0 ]] || ns=(unshare --user --map-root-user --net)
  exec "${ns[@]}" -- "$0" "${args[@]}" "$@"
fi

# Step 2: a home, a display and a bus of our own.
if [[ -z ${VELMO_INNER_SESSION:-} ]]; then
  export VELMO_INNER_SESSION=1
  ip link set lo up
  # What stays the user's own is read before this session's home replaces
  # the user's.
  user_cache=${XDG_CACHE_HOME:-$HOME/.cache}
  # The display server gets a mend of its poll list loaded into it
  # (xvfb_poll_mend.cpp), built once per version of its source.
  if ((use_x)); then
    mend_source=$(dirname "$0")/xvfb_poll_mend.cpp
    mend=$user_cache/velmo-tests/xvfb-poll-mend-$(cksum <"$mend_source" | tr ' ' -).so
    if [[ ! -f $mend ]]; then
      mkdir -p "$(dirname "$mend")"
      c++ -std=c++20 -O2 -shared -fPIC -o "$mend.$$" "$mend_source" -ldl && mv -f "$mend.$$" "$mend"
    fi
  fi
  # GStreamer's list of plugins stays the user's own: built afresh in every
  # new home, it cost each session's first web view seconds of scanning.
  export GST_REGISTRY=${GST_REGISTRY:-$user_cache/gstreamer-1.0/registry.$(uname -m).bin}
  home=$(mktemp -d)
  export HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data \
    XDG_CACHE_HOME=$home/cache XDG_RUNTIME_DIR=$home/run
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
  if ! ((motion)); then
    mkdir -p "$XDG_CONFIG_HOME/gtk-3.0"
    printf '[Settings]\ngtk-enable-animations=false\ngtk-cursor-blink=false\n' >"$XDG_CONFIG_HOME/gtk-3.0/settings.ini"
  fi
  export WEBKIT_SKIA_ENABLE_CPU_RENDERING=1
  # The web view still composites its layers with GL, here the software
  # rasterizer. Split across a thread per core, every frame of every session
  # waited at the rasterizer's barrier for threads that other sessions held
  # off the cores: one thread each took an eighth less CPU for the same
  # journeys run eight side by side.
  export LP_NUM_THREADS=1
  xvfb_pid=""
  # Nothing of the session outlives it. A service the bus started on demand
  # (the keyring, in a session without one of its own) now and then stayed
  # after its bus had gone, holding the test's output open, so the test
  # runner waited for it until the test's time ran out. Every process of the
  # session shares its network namespace; the shell's own comparison (-ef)
  # finds them without a command per process.
  end_leftovers() {
    local pid left=()
    for pid in /proc/[0-9]*; do
      pid=${pid#/proc/}
      [[ $pid != "$$" && /proc/$pid/ns/net -ef /proc/$$/ns/net ]] && left+=("$pid")
    done
    ((${#left[@]} == 0)) || kill -KILL "${left[@]}" 2>/dev/null
  }
  cleanup() {
    # The display server ends first, and on its own: it takes its lock away.
    if [[ -n $xvfb_pid ]]; then
      kill "$xvfb_pid" 2>/dev/null || true
      wait "$xvfb_pid" 2>/dev/null || true
    fi
    end_leftovers
    rm -rf "$home"
  }
  trap cleanup EXIT
  if ((use_x)); then
    # -displayfd takes the first free display by its lock file, so parallel
    # sessions never race for one number.
    # On a machine busy with other sessions starting, Xvfb can take seconds,
    # and now and then it fails to compile its keymap and exits: it gets
    # three tries.
    # Every frame the toolkit draws gets a fresh window-sized back buffer in
    # the server. Past glibc's mmap threshold each one came straight from the
    # kernel and was faulted in page by page: a tall window of live scenes
    # spent a third of the server's time there. Kept in the heap, the
    # buffers are reused.
    xvfb_malloc=glibc.malloc.mmap_threshold=33554432:glibc.malloc.trim_threshold=1073741824
    for _ in 1 2 3; do
      LD_PRELOAD=$mend GLIBC_TUNABLES=$xvfb_malloc Xvfb -displayfd 1 -screen 0 1600x1000x24 -nolisten tcp -auth /dev/null >"$home/display" 2>"$home/xvfb.log" &
      xvfb_pid=$!
      for _ in $(seq 600); do
        [[ -s $home/display ]] && break
        kill -0 "$xvfb_pid" 2>/dev/null || break
        sleep 0.05
      done
      [[ -s $home/display ]] && break
      kill "$xvfb_pid" 2>/dev/null || true
      wait "$xvfb_pid" 2>/dev/null || true
      xvfb_pid=""
    done
    if [[ ! -s $home/display ]]; then
      echo "with-session: Xvfb did not start" >&2
      cat "$home/xvfb.log" >&2
      exit 1
    fi
    export DISPLAY=":$(tr -d '\n' <"$home/display")"
  fi
  set +e
  # A bus of the session's own configuration: it starts no service installed
  # on the machine, so a test sees only the services it provides.
  dbus-run-session --config-file="$(dirname "$0")/session-bus.conf" -- "$0" "${args[@]}" "$@"
  rc=$?
  exit $rc
fi

# Step 3, inside the bus: the keyring answers org.freedesktop.secrets on
# this private bus only.
if ((use_keyring)); then
  eval "$(printf 'test' | gnome-keyring-daemon --unlock --components=secrets 2>/dev/null)"
  export GNOME_KEYRING_CONTROL
  # The daemon hands back its environment before it owns its name on the
  # bus (one session in four, started side by side), and a client that asks
  # meanwhile finds no keyring. The command starts once the unlocked keyring
  # answers.
  for _ in $(seq 500); do
    gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
      --method org.freedesktop.DBus.NameHasOwner org.freedesktop.secrets 2>/dev/null | grep -q true && break
    sleep 0.02
  done
fi
# Quieter web views: no accessibility bus, no portals.
export NO_AT_BRIDGE=1 GTK_USE_PORTAL=0
exec "$@"
