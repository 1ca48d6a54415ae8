#!/usr/bin/env bash
# Runs the README's test command the way a new user's machine would: in a
# fresh Debian 12 chroot (debootstrap minbase plus git and ca-certificates),
# on a clone of this repository's main, pinned to two cores. Not part of the
# test command itself; run it as root when the install step or the tests may
# have come to depend on something this machine happens to have.
#
#   bash scripts/fresh-check.sh [--busy] [--keep] [DIR]
#
# DIR (default /var/tmp/zorvex-fresh) holds the chroot; an existing one is
# used again, so only the first run pays for debootstrap. --busy runs a CPU
# hog on every other core while the suite runs, as a loaded CI machine
# would (at the lowest priority, so that other work on those cores still
# gets them: the run's own cores never see the hogs either way). --keep
# leaves the clone's build trees for a look afterwards.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
export PATH=$PATH:/usr/sbin:/sbin

busy=0 keep=0 dir=/var/tmp/zorvex-fresh
while [ $# -gt 0 ]; do
  case $1 in
    --busy) busy=1 ;;
    --keep) keep=1 ;;
    -*) echo "usage: $0 [--busy] [--keep] [DIR]" >&2; exit 2 ;;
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
git clone -q --branch main "$repo" "$dir/root/zorvex"
echo "== clone of main at $(git -C "$dir/root/zorvex" rev-parse --short HEAD) =="

if [ "$busy" -eq 1 ]; then
  for ((c = 2; c < $(nproc); c++)); do
    taskset -c "$c" nice -n 19 sh -c 'while :; do :; done' &
    hog_pids+=("$!")
  done
  echo "== CPU hogs on cores 2-$(($(nproc) - 1)) =="
fi

status=0
taskset -c 0,1 chroot "$dir" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
  TERM=dumb bash -c 'cd /root/zorvex && bash scripts/test-all.sh' || status=$?
echo "== load at the end: $(cut -d' ' -f1-3 /proc/loadavg) =="
[ "$keep" -eq 1 ] || rm -rf "$dir/root/zorvex"
exit "$status"
