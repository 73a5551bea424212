# A class sharing the program's folder over NFS: computers, each with its
# own mount, host name and address (tests/network/classroom.sh, in a virtual
# machine: tests/network/nfs-vm.sh), on NFS 3 with its locks, NFS 3 mounted
# nolock and NFS 4.2. Five run the whole program under their own X server:
# five learners finishing a dictation at the same moment must keep their five
# rows in Top.top, and five teachers adding a term to one dictionary at the
# same moment their five terms and recordings. Then the class cases of
# tests/network/cases.sh run with the program on scripted dialogs (DRIVER,
# test_concurrency): 20 learners at once on NFS 3 and 10 on the others keep
# every row, and a writer stopped for 5 s mid-save loses no one's row.
#
#   network_nfs.sh PROGRAM DRIVER
#
# Prints a line of figures per way of mounting (rows, terms and recordings
# expected and kept, error boxes and waits shown, how close together the
# keys went) and per case. Any loss fails the test; NETWORK_STRICT=0 only
# reports the figures, for measuring a lock that is known to lose some.
#
# Skips (77) where the machine cannot run: no qemu, no kernel package to be
# had, a machine that does not boot, a kernel that cannot serve NFS.
# NFS_COMPUTERS (default 5) sizes the class of whole programs; NFS_WAYS picks
# ways by name; NFS_CASES the cases, as WAY:CASE words.
#
# tests/network/network_smb.sh runs the same class on SMB through this script
# (CLASS_SERVER names the server's file, CLASS_KIND what it serves).
set -euo pipefail
# The tools' messages and the Cyrillic names read alike whatever the caller's locale.
export LANG=C.UTF-8 LC_ALL=C.UTF-8
unset LANGUAGE
here=$(cd "$(dirname "$0")" && pwd)
program=$(realpath -- "${1:?usage: network_nfs.sh PROGRAM DRIVER}")
driver=$(realpath -- "${2:?usage: network_nfs.sh PROGRAM DRIVER}")
[ -x "$program" ] || { echo "no program at $1" >&2; exit 1; }
[ -x "$driver" ] || { echo "no driver at $2" >&2; exit 1; }
source "$here/nfs-vm.sh"
kind=${CLASS_KIND:-NFS}
export ORFELIK_SOURCE_DIR=${ORFELIK_SOURCE_DIR:-$(cd "$here/../.." && pwd)}

# The machine sees the host's root, but with folders of its own over /tmp,
# /var/tmp, /run and /dev/shm: a tree built in one of those is shared with it
# on its own, read-only, at the same path.
common_folder() {
    local folder=$1 path
    shift
    for path; do
        while [[ $path/ != "$folder"/* ]]; do folder=${folder%/*}; done
    done
    echo "${folder:-/}"
}
tree=$(common_folder "$(dirname "$here")" "$(dirname "$program")" "$(dirname "$driver")")
for path in "$here" "$program" "$driver"; do
    case $path in
    /tmp/* | /var/tmp/* | /run/* | /var/run/* | /dev/shm/*)
        case $tree in
        /tmp | /var/tmp | /run | /var/run | /dev/shm | / | *[[:space:]]*)
            echo "SKIP: the machine cannot see $path (its /tmp, /var/tmp, /run and /dev/shm are its own), and the tree's folders have no common one to share"
            exit 77
            ;;
        esac
        export NFSVM_TREE=$tree
        ;;
    esac
done

if ! nfsvm_ready; then
    echo "SKIP: $NFSVM_SKIP"
    exit 77
fi
out=$(mktemp -d "${TMPDIR:-/tmp}/orfelik-network_${kind,,}.XXXXXX")
status=0
# shellcheck disable=SC2086 # a list of cases
nfsvm_run "$out" "$here/nfs_class.sh" "$program" "$out" "${NFS_COMPUTERS:-5}" "$driver" \
    ${NFS_CASES:-nfs3:learners-20 nfs3-nolock:learners-10 nfs4.2:learners-10 nfs3:stopped-5 nfs3-nolock:stopped-5 nfs4.2:stopped-5 nfs4.2:stopped-stale} ||
    status=$?
if [ ! -f "$out/booted" ]; then
    echo "SKIP: the virtual machine does not boot here (see $out/console.log)"
    exit 77
fi
if ((status == 77)); then
    echo "SKIP: the virtual machine cannot serve $kind: $(grep -m 1 'class.*cannot' "$out/console.log" || true)"
    exit 77
fi
nfsvm_log "machine run with $NFSVM_ACCEL_USED"
if ((status != 0)) || [ ! -s "$out/figures" ]; then
    echo "FAIL: the class could not be driven; logs kept in $out" >&2
    tail -n 20 "$out/console.log" >&2 || true
    exit 1
fi

lost=0
while read -r way _ rows rows_kept _ terms terms_kept _ recordings recordings_kept _ errors _ waits; do
    printf '%-12s rows %s of %s kept, terms %s of %s, recordings %s of %s; %s error boxes, %s waits\n' \
        "$way" "$rows_kept" "$rows" "$terms_kept" "$terms" "$recordings_kept" "$recordings" "$errors" "$waits"
    ((rows_kept == rows && terms_kept == terms && recordings_kept == recordings)) || lost=1
done <"$out/figures"
cat "$out/spread" 2>/dev/null || true
# The cases of the program on scripted dialogs: "WAY CASE expected N kept M".
while read -r way name _ expected _ kept; do
    printf '%-12s %-12s %s of %s kept\n' "$way" "$name" "$kept" "$expected"
    [ -n "$expected" ] && [ "$kept" = "$expected" ] || lost=1
done <"$out/cases"
grep -E 'stopped|timed out' "$out/cases.log" 2>/dev/null || true
if ((lost)); then
    cat "$out/files.txt" 2>/dev/null
    if [ "${NETWORK_STRICT:-1}" = 0 ]; then
        echo "LOST rows, terms or recordings (reported only: NETWORK_STRICT=0); logs in $out"
        exit 0
    fi
    echo "FAIL: rows, terms or recordings were lost; logs kept in $out" >&2
    exit 1
fi
rm -rf "$out"
