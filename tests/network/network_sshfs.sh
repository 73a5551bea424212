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
# computers add terms to one dictionary: every term kept). Each case prints
# one line "case: expected N, kept M". LOCK_REAL_TIMES=1 runs the program's
# own lock times (20 s stale) instead of the test's short ones; SHARE_LOCAL=1
# runs the same cases on a local folder.
# Exit 77 (skipped) when sshd, sshfs or FUSE cannot run here.
set -uo pipefail

driver=$(realpath "${1:?the test_concurrency program}")
shift
cases=("$@")
[ ${#cases[@]} -gt 0 ] || cases=(learners-5 learners-10 learners-20 stopped-5 stopped-stale terms-5)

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

sound() { sox -q -n -r 22050 -b 16 -c 1 "$1" synth 0.05 sine 440; }

# A fresh folder for the case $case_name on the share (a new name: sshfs
# keeps what it saw of a folder for many seconds): an empty results log, the
# template, and a dictionary "d<i>" of three words for each of N learners.
fresh_share() {
    share="$tmp/share/$case_name"
    mkdir -p "$share"
    : >"$share/Top.top"
    sound "$share/Nado.wav"
    for i in $(seq "$1"); do
        mkdir -p "$share/d$i"
        printf 'д%sслово0\r\nд%sслово1\r\nд%sслово2\r\n' "$i" "$i" "$i" | iconv -f UTF-8 -t CP1251 >"$share/d$i/d$i.ttt"
        for w in 0 1 2; do sound "$share/d$i/д${i}слово$w.wav"; done
    done
}

rows() { tr -cd '\n' <"$share/Top.top" | wc -c; }

# await FILE: waits up to two minutes for the file to appear
await() {
    for _ in $(seq 2400); do
        [ -e "$1" ] && return 0
        sleep 0.05
    done
    echo "timed out waiting for $1"
    failures=$((failures + 1))
    return 1
}

failures=0
report() { # case expected kept
    echo "$1: expected $2, kept $3"
    [ "$2" = "$3" ] || failures=$((failures + 1))
}

learners() {
    local n=$1
    fresh_share "$n"
    local pids=()
    for i in $(seq "$n"); do
        on_computer "$i" "$driver" --dictations "d$i" 1 2>"$tmp/$case_name-learner$i.log" &
        pids+=($!)
    done
    for i in $(seq "$n"); do
        await "$share/.ready-d$i" || return
    done
    : >"$share/.start"
    for pid in "${pids[@]}"; do wait "$pid"; done
    report "learners-$n" "$n" "$(rows)"
}

# A writer stopped for $2 s while it writes a long log; a learner on another
# computer finishes meanwhile.
stopped() {
    local name=$1 seconds=$2
    fresh_share 2
    local old=200000
    yes "$(printf '01.02.2024 старый          5         1         a.ttt     \r')" | head -n "$old" |
        iconv -f UTF-8 -t CP1251 >"$share/Top.top"
    on_computer 1 "$driver" --dictations d1 1 2>"$tmp/$case_name-writer.log" &
    local writer=$!
    await "$share/.ready-d1" || return
    : >"$share/.start"
    # stopped once its new log is being written: a new file of its own
    # stands beside the log
    local child seen=no
    for _ in $(seq 20000); do
        if ls -A "$share" | grep -qvxE 'Top\.top|Top\.top\.lock|Nado\.wav|d[0-9]+|\.ready-d[0-9]+|\.start'; then
            seen=yes
            break
        fi
        sleep 0.001
    done
    echo "$name: stopped while writing: $seen"
    child=$writer
    kill -STOP "$child"
    # (a writer in the middle of a FUSE request stops once it returns)
    local stopped_state=no
    for _ in $(seq 100); do
        [ "$(ps -o state= -p "$child" | tr -d ' ')" = T ] && stopped_state=yes && break
        sleep 0.02
    done
    [ "$stopped_state" = yes ] || echo "$name: the writer did not stop"
    rm -f "$share/.start"
    on_computer 2 "$driver" --dictations d2 1 2>"$tmp/$case_name-other.log" &
    local other=$!
    await "$share/.ready-d2" || return
    : >"$share/.start"
    sleep "$seconds"
    # Past the stale time the other computer has taken the lock over and
    # written its row; before it, it still waits.
    local overtaken=yes
    kill -0 "$other" 2>/dev/null && overtaken=no
    echo "$name: the other computer wrote while the writer was stopped: $overtaken"
    kill -CONT "$child"
    wait "$writer"
    wait "$other"
    report "$name" $((old + 2)) "$(rows)"
}

terms() {
    local n=$1 count=10
    fresh_share 0
    mkdir -p "$share/Общий"
    printf 'кошка\r\nсобака\r\n' | iconv -f UTF-8 -t CP1251 >"$share/Общий/Общий.ttt"
    local pids=()
    for i in $(seq "$n"); do
        on_computer "$i" "$driver" --adds "т$i" "$count" "$tmp/pc$i/$case_name/Общий/Общий.ttt" adds 2>"$tmp/$case_name-terms$i.log" &
        pids+=($!)
    done
    for i in $(seq "$n"); do
        await "$share/.ready-т$i" || return
    done
    : >"$share/.start"
    for pid in "${pids[@]}"; do wait "$pid"; done
    report "terms-$n" $((2 + n * count)) "$(tr -cd '\n' <"$share/Общий/Общий.ttt" | wc -c)"
}

for i in $(seq 20); do mount_computer "$i"; done
stale=3
[ -n "${LOCK_REAL_TIMES:-}" ] && stale=20
for c in "${cases[@]}"; do
    case_name=$c
    case $c in
    learners-*) learners "${c#learners-}" ;;
    stopped-5) stopped stopped-5 5 ;;
    stopped-stale) stopped stopped-stale $((stale + 3)) ;;
    terms-*) terms "${c#terms-}" ;;
    *) echo "unknown case $c"; exit 2 ;;
    esac
done
grep -h '^error' "$tmp"/*.log | sort | uniq -c
echo "$failures case(s) lost data"
[ "$failures" -eq 0 ]
