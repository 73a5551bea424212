#!/usr/bin/env bash
# A class on one shared folder over sshfs: one sshd on the loopback address
# serves a folder, and each "computer" mounts it on its own (FUSE, one mount
# each, its own host name in a UTS namespace of its own). The copies are the
# whole program on scripted dialogs and instant sound (test_concurrency's
# driver), run in their computer's mount.
#
#   network_sshfs.sh DRIVER [CASE...]
#
# Cases: learners-5, learners-10, learners-20 (that many learners finish a
# test at the same moment: every row kept), stopped-5 (a writer stopped for
# 5 s while it writes the log: no row lost), stopped-stale (stopped longer
# than the stale time, so another computer takes its lock over), terms-5 (5
# computers add terms to one dictionary: every term kept), and the cases that
# start from files each computer has read before: empty-10, cleared-10,
# seeded-10, wrongs-empty-5, terms-empty-5 (see cases.sh). Each case prints
# one line "case: expected N, kept M". LOCK_REAL_TIMES=1 runs the program's
# own lock times (20 s stale) instead of the test's short ones; SHARE_LOCAL=1
# runs the same cases on a local folder.
# Exit 77 (skipped) when sshd, sshfs or FUSE cannot run here.
set -uo pipefail
# The tools' messages and the Cyrillic names read alike whatever the caller's locale.
export LANG=C.UTF-8 LC_ALL=C.UTF-8
unset LANGUAGE

driver=$(realpath "${1:?the test_concurrency program}")
shift
cases=("$@")
[ ${#cases[@]} -gt 0 ] || cases=(learners-5 learners-10 learners-20 empty-10 cleared-10 seeded-10 stopped-5 stopped-stale terms-5 wrongs-empty-5 terms-empty-5)

skip() { echo "SKIPPED: $*"; exit 77; }
command -v sshfs >/dev/null || skip "sshfs is not installed"
[ -x /usr/sbin/sshd ] || skip "sshd is not installed"
[ -e /dev/fuse ] || skip "no /dev/fuse"
command -v unshare >/dev/null || skip "no unshare"
unshare --uts true 2>/dev/null || skip "no UTS namespaces here"

tmp=$(mktemp -d "${TMPDIR:-/tmp}/orfelik-network.XXXXXX")
mounts=()
sshd_pid=""
cleanup() {
    for m in "${mounts[@]}"; do fusermount3 -u -z "$m" 2>/dev/null || fusermount -u -z "$m" 2>/dev/null || umount -l "$m" 2>/dev/null; done
    [ -n "$sshd_pid" ] && kill "$sshd_pid" 2>/dev/null
    rm -rf "$tmp"
}
trap cleanup EXIT

mkdir -p "$tmp/keys" "$tmp/share" /run/sshd
ssh-keygen -q -t ed25519 -N '' -f "$tmp/keys/host"
ssh-keygen -q -t ed25519 -N '' -f "$tmp/keys/user"
cp "$tmp/keys/user.pub" "$tmp/keys/authorized_keys"
port=$((20000 + RANDOM % 20000))
cat >"$tmp/sshd_config" <<CONF
Port $port
ListenAddress 127.0.0.1
HostKey $tmp/keys/host
AuthorizedKeysFile $tmp/keys/authorized_keys
PermitRootLogin yes
PasswordAuthentication no
KbdInteractiveAuthentication no
StrictModes no
UsePAM no
PidFile $tmp/sshd.pid
MaxStartups 100
MaxSessions 100
Subsystem sftp internal-sftp
CONF
/usr/sbin/sshd -D -f "$tmp/sshd_config" -E "$tmp/sshd.log" &
sshd_pid=$!
for _ in $(seq 50); do
    ssh -p "$port" -i "$tmp/keys/user" -o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null \
        -o BatchMode=yes root@127.0.0.1 true 2>/dev/null && break
    sleep 0.1
done

# mount N: the share as the Nth computer sees it (SHARE_LOCAL=1: the local
# folder itself, for the same cases on one computer's disk)
mount_computer() {
    local m="$tmp/pc$1"
    if [ -n "${SHARE_LOCAL:-}" ]; then
        ln -s "$tmp/share" "$m"
        return
    fi
    mkdir -p "$m"
    sshfs -p "$port" -o "IdentityFile=$tmp/keys/user,StrictHostKeyChecking=no,UserKnownHostsFile=/dev/null,BatchMode=yes" \
        "root@127.0.0.1:$tmp/share" "$m" || skip "sshfs cannot mount here"
    mounts+=("$m")
}

computer_root() { echo "$tmp/pc$1"; }

# on_computer N COMMAND... &: runs the command as computer N, in the case's
# folder as its mount shows it. Always started in the background, where the
# function's own process becomes the command, so $! is the command's pid.
on_computer() {
    local n=$1
    shift
    cd "$tmp/pc$n/$case_name" || exit 1
    LOCK_HOST="pc$n" exec unshare --uts sh -c 'hostname "$LOCK_HOST"; exec "$@"' sh "$@"
}

export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0
DRIVER=$driver
CASES_SERVER=$tmp/share
CASES_LOGS=$tmp
STALE=3
[ -n "${LOCK_REAL_TIMES:-}" ] && STALE=20
source "$(dirname "$0")/cases.sh"

for i in $(seq 20); do mount_computer "$i"; done
run_cases "${cases[@]}" || exit 2
grep -h '^error' "$tmp"/*.log | sort | uniq -c
echo "$failures case(s) lost data"
[ "$failures" -eq 0 ]
