#!/usr/bin/env bash
# Debian 13 (trixie) from a Debian 12 machine: in a root of its own, made with
# mmdebstrap and kept in a cache, scripts/deps installs what building needs
# there, the test build is made with that release's compiler and Qt, and the
# unit tests run (ctest -L unit). A change that builds and passes here but
# not there fails this test.
#
# The root is kept in ORFELIK_DEBIAN13_CACHE (default
# ~/.cache/orfelik/debian13), with its build folder, so a second run only
# builds what changed; remove the folder to start afresh. Needs root (the
# root is entered with unshare and chroot). Skips (77), saying why, where it
# cannot run: on Debian 13 itself (the other tests run there), not root, no
# mount namespace to be had, no answer from the Debian mirror
# (ORFELIK_DEBIAN_MIRROR, default http://deb.debian.org/debian) while the
# root is still to be made.
set -euo pipefail
source=${ORFELIK_SOURCE_DIR:?}
cache=${ORFELIK_DEBIAN13_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/orfelik/debian13}
mirror=${ORFELIK_DEBIAN_MIRROR:-http://deb.debian.org/debian}
root=$cache/root
started=$SECONDS

skip() { echo "SKIP: $*"; exit 77; }
say() { echo "[debian13 $((SECONDS - started)) s] $*"; }

release=$( . /etc/os-release && echo "${VERSION_CODENAME:-}")
[ "$release" != trixie ] || skip "this machine runs Debian 13 itself, where the other tests run"
[ "$(id -u)" -eq 0 ] || skip "the Debian 13 root is entered with chroot, which needs root"
command -v mmdebstrap >/dev/null || skip "mmdebstrap is missing (scripts/deps --test installs it)"
unshare --mount --pid --fork true </dev/null 2>/dev/null ||
    skip "no mount and pid namespace to be had here (unshare --mount --pid), to enter the root in"

# in_root COMMAND...: runs COMMAND in the root as a fresh login would have it:
# no LANG, no stdin, CI=true; its /proc, /dev, /sys and a /tmp of its own,
# all gone when it ends.
in_root() {
    unshare --mount --pid --fork --kill-child bash -c '
        set -e
        r=$1
        shift
        mount --make-rprivate /
        mount -t proc proc "$r/proc"
        mount --rbind /dev "$r/dev"
        mount --rbind /sys "$r/sys"
        mount -t tmpfs tmpfs "$r/tmp"
        cp /etc/resolv.conf "$r/etc/resolv.conf"
        exec chroot "$r" env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
            CI=true ${http_proxy:+http_proxy=$http_proxy} "$@"
    ' _ "$root" "$@" </dev/null
}

if [ ! -f "$root/ready" ]; then
    work=$(mktemp -d "${TMPDIR:-/tmp}/orfelik-debian13.XXXXXX")
    trap 'rm -rf "$work"' EXIT
    /usr/lib/apt/apt-helper download-file "$mirror/dists/trixie/InRelease" "$work/InRelease" \
        >"$work/probe.log" 2>&1 </dev/null ||
        skip "no answer from the Debian mirror $mirror:$(grep -A1 '^Err' "$work/probe.log" | tail -n 1)"
    say "making the Debian 13 root in $root"
    rm -rf "$root"
    mkdir -p "$cache"
    mmdebstrap --variant=apt trixie "$root.new" "$mirror" >"$work/mmdebstrap.log" 2>&1 </dev/null ||
        { cat "$work/mmdebstrap.log"; rm -rf "$root.new"; exit 1; }
    mv "$root.new" "$root"
    touch "$root/ready"
fi

# The sources as they are here, the root's build folder kept; tar keeps the
# files' times, so only what changed is built again.
say "copying the sources"
rm -rf "$root/src.new"
mkdir "$root/src.new"
tar -C "$source" --exclude='./build*' --exclude=./.git --exclude=./.cache \
    --exclude=./compile_commands.json -c . | tar -C "$root/src.new" -x
[ ! -d "$root/src/build" ] || mv "$root/src/build" "$root/src.new/build"
rm -rf "$root/src"
mv "$root/src.new" "$root/src"

say "scripts/deps"
in_root /src/scripts/deps >"$cache/deps.log" 2>&1 || { cat "$cache/deps.log"; exit 1; }
say "building (log: $cache/build.log)"
in_root bash -c 'cd /src && cmake --preset test -DORFELIK_BENCH=OFF && cmake --build --preset test' \
    >"$cache/build.log" 2>&1 || { tail -n 60 "$cache/build.log"; exit 1; }
say "the unit tests"
in_root bash -c 'cd /src && ctest --preset unit -j "$(nproc)"'
say "passed"
