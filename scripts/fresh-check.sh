#!/usr/bin/env bash
# Runs the README's commands the way a new user's machine would: in a fresh
# Debian 12 chroot (debootstrap minbase plus git and ca-certificates), on a
# clone of this repository's main, pinned to two cores. Not part of the test
# command itself; run it as root when the install step, the editor or the
# tests may have come to depend on something this machine happens to have.
#
#   bash scripts/fresh-check.sh [--busy] [--keep] [--branch B] [--cores C] [--editor-only] [DIR]
#
# First README's first command (scripts/run-editor.sh): without DISPLAY it
# must refuse at once, installing and building nothing; on an X server (Xvfb
# and its fonts, all a display brings) it installs, builds and starts the
# editor, and a program typed into the editor's command line must run in an
# xterm and show its output there (xterm logs what it shows). Then the
# README's test command (scripts/test-all.sh), unless --editor-only.
#
# DIR (default /var/tmp/zorvex-fresh) holds the chroot; an existing one is
# used again, so only the first run pays for debootstrap. --busy runs a CPU
# hog on every other core while the suite runs, as a loaded CI machine
# would (at the lowest priority, so that other work on those cores still
# gets them: the run's own cores never see the hogs either way). --keep
# leaves the clone's build trees for a look afterwards. --cores names the two
# cores the run is pinned to (a taskset list, default 0,1), so that it can run
# beside other work kept off them.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
export PATH=$PATH:/usr/sbin:/sbin

busy=0 keep=0 editor_only=0 branch=main dir=/var/tmp/zorvex-fresh cores=0,1
while [ $# -gt 0 ]; do
  case $1 in
    --busy) busy=1 ;;
    --keep) keep=1 ;;
    --editor-only) editor_only=1 ;;
    --branch) branch=$2; shift ;;
    --cores) cores=$2; shift ;;
    -*) echo "usage: $0 [--busy] [--keep] [--branch B] [--cores C] [--editor-only] [DIR]" >&2; exit 2 ;;
    *) dir=$1 ;;
  esac
  shift
done
[ "$(id -u)" -eq 0 ] || { echo "$0: run as root (debootstrap and chroot)" >&2; exit 2; }
command -v debootstrap > /dev/null || { echo "$0: needs debootstrap (apt-get install debootstrap)" >&2; exit 2; }
[ "$(nproc)" -ge 3 ] || busy=0

# The mirror this machine's apt uses, so the chroot sees the same archive.
mirror=$(sed -nE 's/^URIs: *(\S+).*/\1/p; s/^deb +(\[[^]]*\] +)?(\S+) +bookworm .*/\2/p' \
  /etc/apt/sources.list.d/*.sources /etc/apt/sources.list 2>/dev/null | grep -v security | head -1 || true)
mirror=${mirror:-http://deb.debian.org/debian}

if [ ! -x "$dir/bin/bash" ]; then
  echo "== debootstrap into $dir from $mirror =="
  debootstrap --variant=minbase --include=git,ca-certificates bookworm "$dir" "$mirror"
fi
cp /etc/resolv.conf "$dir/etc/resolv.conf"

mounted=()
hog_pids=()
cleanup() {
  local m
  for p in "${hog_pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -l "${mounted[$i]}" 2>/dev/null || true; done
}
trap cleanup EXIT
for m in proc dev; do
  mkdir -p "$dir/$m"
  if [ $m = proc ]; then mount -t proc proc "$dir/proc"; else mount --rbind /dev "$dir/dev"; mount --make-rslave "$dir/dev"; fi
  mounted+=("$dir/$m")
done

# A clone of main as a new user would make it: committed work only.
rm -rf "$dir/root/zorvex"
git clone -q --branch "$branch" "$repo" "$dir/root/zorvex"
echo "== clone of $branch at $(git -C "$dir/root/zorvex" rev-parse --short HEAD) =="

if [ "$busy" -eq 1 ]; then
  others=$(python3 -c 'import os, sys
own = set()
for part in sys.argv[1].split(","):
    a, _, b = part.partition("-")
    own.update(range(int(a), int(b or a) + 1))
print(" ".join(str(c) for c in range(os.cpu_count()) if c not in own))' "$cores")
  for c in $others; do
    # In a session of its own whose scheduling group is lowered as well: a
    # process's nice value alone ranks it only inside its session's group.
    taskset -c "$c" setsid sh -c 'echo 19 > /proc/$$/autogroup 2>/dev/null; exec nice -n 19 sh -c "while :; do :; done"' &
    hog_pids+=("$!")
  done
  echo "== CPU hogs on cores $others =="
fi

in_chroot() {
  chroot "$dir" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    TERM=dumb "$@"
}

# README's first command, without a display: one line, exit 1, nothing
# installed or built.
echo "== run-editor.sh without DISPLAY =="
rc=0
out=$(in_chroot bash -c 'cd /root/zorvex && bash scripts/run-editor.sh 2>&1') || rc=$?
echo "$out"
if [ "$rc" -ne 1 ] || [ "$(printf '%s\n' "$out" | wc -l)" -ne 1 ] || [ -e "$dir/root/zorvex/build" ]; then
  echo "== FAILED: run-editor.sh without DISPLAY gave status $rc and built or installed ==" >&2
  exit 1
fi

# README's first command on a display: the X server with its fonts comes
# first (a user's desktop has them), the rest is the script's to install.
echo "== run-editor.sh on a display =="
in_chroot bash -c 'export DEBIAN_FRONTEND=noninteractive; apt-get update -qq &&
  apt-get install -y -qq --no-install-recommends xvfb xfonts-base xfonts-75dpi xfonts-100dpi > /dev/null'
xlog=/tmp/zorvex-fresh-xterm.log
rm -f "$dir$xlog"
printf 'XTerm*logging: true\nXTerm*logFile: %s\n' "$xlog" > "$dir/tmp/zorvex-fresh-xterm.res"
editor_rc=0
taskset -c "$cores" chroot "$dir" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
  TERM=dumb XLOG="$xlog" bash -c '
  set -u
  cd /root/zorvex
  Xvfb :57 -nolisten tcp -dpi 75 > /tmp/zorvex-fresh-xvfb.log 2>&1 &
  xvfb=$!
  trap "kill \$xvfb 2>/dev/null" EXIT
  for _ in $(seq 100); do [ -e /tmp/.X11-unix/X57 ] && break; sleep 0.1; done
  export DISPLAY=:57 XENVIRONMENT=/tmp/zorvex-fresh-xterm.res
  bash scripts/run-editor.sh > /tmp/zorvex-fresh-editor.log 2>&1 &
  editor=$!
  # The script installs and builds first; the typing waits for the editor.
  until [ -x build/app/zorvex ] && command -v xwininfo > /dev/null &&
        xwininfo -root -tree 2>/dev/null | grep -q "\"Halvorn\""; do
    kill -0 $editor 2>/dev/null || { echo "run-editor.sh ended:"; tail -20 /tmp/zorvex-fresh-editor.log; exit 1; }
    sleep 2
  done
  echo "== the editor is up; typing ls scripts into its command line =="
  cc -o /tmp/type-command scripts/type-command.c -lX11 -lXtst || exit 1
  /tmp/type-command "ls scripts" || exit 1
  for _ in $(seq 120); do
    grep -q "run-editor.sh" "$XLOG" 2>/dev/null && break
    sleep 0.5
  done
  if grep -q "run-editor.sh" "$XLOG" 2>/dev/null; then
    echo "== the xterm showed the output of ls: =="; cat -v "$XLOG"
  else
    echo "== FAILED: no output of ls in an xterm =="; cat -v "$XLOG" 2>/dev/null; tail -20 /tmp/zorvex-fresh-editor.log
    kill $editor; exit 1
  fi
  kill $editor
' || editor_rc=$?
if [ "$editor_rc" -ne 0 ] || [ "$editor_only" -eq 1 ]; then
  [ "$keep" -eq 1 ] || rm -rf "$dir/root/zorvex"
  exit "$editor_rc"
fi

status=0
taskset -c "$cores" chroot "$dir" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
  TERM=dumb bash -c 'cd /root/zorvex && bash scripts/test-all.sh' || status=$?
echo "== load at the end: $(cut -d' ' -f1-3 /proc/loadavg) =="
[ "$keep" -eq 1 ] || rm -rf "$dir/root/zorvex"
exit "$status"
