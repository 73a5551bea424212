#!/usr/bin/env bash
# bench_sharedlog on NFS: the time to write one row into a results log shared
# over NFS with 1, 5 and 20 contenders, against a plain append, in the
# network tests' virtual machine (tests/network/nfs-vm.sh, tests/network/
# classroom.sh). For each way of mounting (NFS 3 with its locks, NFS 3
# nolock, NFS 4.2) the server exports a folder and 20 computers (each its own
# address, NFS client, host name and mount) mount it; contender i writes as
# computer i.
#
#   bench/nfs_sharedlog.sh BENCH_SHAREDLOG
#
# Prints bench_sharedlog's table per way. Exits 77 where the machine cannot
# run. Under plain emulation (no KVM) every figure is several times what a
# real server and client would show; the ratios to the plain append on the
# same mount are what carries over.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

if [ "${1:-}" = --in-machine ]; then
    bench=$2
    out=$3
    source "$here/../tests/network/classroom.sh"
    class_server || exit 77
    computers=20
    for ((n = 1; n <= computers; n++)); do class_computer "$n" || exit 1; done
    # Contender C runs as computer C modulo their number.
    on=/var/tmp/bench-on
    {
        echo '#!/bin/bash'
        echo "holders=(${CLASS_HOLDERS[*]})"
        echo 'holder=${holders[$1 % ${#holders[@]}]}'
        echo 'shift'
        echo 'exec nsenter -t "$holder" -n -u -m -- "$@"'
    } >"$on"
    chmod +x "$on"
    mkdir -m 700 -p /var/tmp/bench-runtime
    trap class_stop EXIT
    for way in "nfs3 vers=3" "nfs3-nolock vers=3,nolock" "nfs4.2 vers=4.2"; do
        read -r name options <<<"$way"
        # NFS_WAYS (e.g. "nfs4.2") runs only the ways it names.
        [ -z "${NFS_WAYS:-}" ] || [[ " $NFS_WAYS " == *" $name "* ]] || continue
        class_folder "$name"
        for ((n = 1; n <= computers; n++)); do
            class_mount "$n" "$CLASS_FOLDER" "$options" "$name" || exit 1
        done
        # NFS 3 locks are refused while the server's grace after its start lasts.
        while ((SECONDS - CLASS_STARTED < 15)); do sleep 0.5; done
        echo "## $name ($options)" >>"$out/bench.txt"
        class_on 1 env QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=/var/tmp/bench-runtime ORFELIK_BENCH_ON="$on" \
            ORFELIK_BENCH_GO="/var/tmp/bench-go" "$bench" "/mnt/$name" >>"$out/bench.txt" 2>&1 ||
            exit 1
    done
    exit 0
fi

bench=$(realpath -- "${1:?usage: nfs_sharedlog.sh BENCH_SHAREDLOG}")
source "$here/../tests/network/nfs-vm.sh"
if ! nfsvm_ready; then
    echo "SKIP: $NFSVM_SKIP"
    exit 77
fi
out=$(mktemp -d "${TMPDIR:-/tmp}/orfelik-nfs-bench.XXXXXX")
status=0
nfsvm_run "$out" "$here/nfs_sharedlog.sh" --in-machine "$bench" "$out" || status=$?
if [ ! -f "$out/booted" ] || ((status == 77)); then
    echo "SKIP: the virtual machine cannot boot or serve NFS here (see $out/console.log)"
    exit 77
fi
echo "machine run with $NFSVM_ACCEL_USED, $NFSVM_CPUS processors"
cat "$out/bench.txt"
((status == 0)) || { echo "FAIL: logs kept in $out" >&2; exit 1; }
rm -rf "$out"
