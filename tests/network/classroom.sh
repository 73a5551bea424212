# A school's computer room inside the test machine (tests/network/nfs-vm.sh),
# sourced by a script that runs there: an NFS server exporting class folders,
# and "computers", each in its own network, host-name and mount namespaces,
# with its own address and its own NFS mount of a class folder.
#
# class_server: loads the modules, starts rpcbind, statd, mountd and nfsd
#   (NFS 3, 4.0, 4.1, 4.2) with a short grace time; 1 when it cannot.
# class_folder NAME: a fresh folder exported read-write, its path left in
#   CLASS_FOLDER (not printed: each export needs a number of its own, counted
#   here, which a $(...) would lose).
# class_computer N: computer N (host name computer-N, address 10.77.N.2, the
#   server at 10.77.N.1), with its own rpcbind and statd for NFS 3 locks.
# class_mount N FOLDER OPTIONS AT: mounts FOLDER on computer N at /mnt/AT
#   with OPTIONS (e.g. vers=3,nolock) and nosharecache.
# class_on N COMMAND...: runs COMMAND on computer N.
#
# Each computer has its own /tmp, /run and /var/lib/nfs; /var/tmp is the one
# folder all of them share with the conductor.

CLASS_ROOT=/tmp/class-server
declare -A CLASS_HOLDERS=()   # computer -> the process holding its namespaces

class_log() { printf '[class %s] %s\n' "$(date +%T.%3N)" "$*" >&2; }

class_modprobe() { modprobe -d "$NFSVM_MODULES" -S "$NFSVM_VERSION" "$@"; }

class_server() {
    # The locks' and the leases' grace after a start: 90 s and more by
    # default, while nothing can have been held before this start.
    local module
    for module in "lockd nlm_grace_period=10 nlm_timeout=5" nfsd nfsv3 nfsv4 veth; do
        # shellcheck disable=SC2086 # a module and its parameters
        class_modprobe $module || { class_log "cannot load the module ${module%% *}"; return 1; }
    done
    mount -t nfsd nfsd /proc/fs/nfsd
    echo 10 >/proc/fs/nfsd/nfsv4leasetime
    echo 10 >/proc/fs/nfsd/nfsv4gracetime
    mkdir -p /var/lib/nfs/sm /var/lib/nfs/sm.bak /var/lib/nfs/v4recovery /run/rpcbind
    rpcbind -w
    rpc.statd --no-notify
    mkdir -p "$CLASS_ROOT"
    # The server's disks: file systems of its memory.
    mount -t tmpfs -o mode=0755 classdisk "$CLASS_ROOT"
    touch /var/lib/nfs/etab /var/lib/nfs/rmtab
    # The root of what NFS 4 clients see: their paths are below it.
    exportfs -o "ro,no_root_squash,no_subtree_check,insecure,fsid=0" "*:$CLASS_ROOT"
    rpc.mountd
    rpc.nfsd 8 && grep -q '+4.2' /proc/fs/nfsd/versions ||
        { class_log "cannot start the NFS server"; return 1; }
    CLASS_STARTED=$SECONDS
    class_log "NFS server up: $(cat /proc/fs/nfsd/versions)"
}

CLASS_FOLDERS=0
class_folder() {
    local dir="$CLASS_ROOT/$1"
    mkdir -p "$dir"
    # A file system of its own: NFS 4 clients cross into it from the root,
    # and no file handle of one export can name a file of another.
    mount -t tmpfs -o mode=0755 "class-$1" "$dir"
    CLASS_FOLDERS=$((CLASS_FOLDERS + 1))
    exportfs -o "rw,sync,no_root_squash,no_subtree_check,insecure,fsid=$CLASS_FOLDERS" "*:$dir"
    CLASS_FOLDER=$dir
}

class_on() {
    local n=$1
    shift
    nsenter -t "${CLASS_HOLDERS[$n]}" -n -u -m -- "$@"
}

class_computer() {
    local n=$1
    # The namespaces live as long as this process, which does nothing.
    unshare --net --uts --mount --propagation private -- sleep infinity &
    CLASS_HOLDERS[$n]=$!
    local holder=$! deadline=$((SECONDS + 10))
    until [ "$(readlink "/proc/$holder/ns/net")" != "$(readlink /proc/self/ns/net)" ]; do
        ((SECONDS < deadline)) || { class_log "computer $n: no namespaces"; return 1; }
        sleep 0.05
    done
    ip link add "class$n" type veth peer name eth0 netns "$holder"
    ip addr add "10.77.$n.1/24" dev "class$n"
    ip link set "class$n" up
    class_on "$n" bash -ec "
        hostname computer-$n
        ip link set lo up
        ip addr add 10.77.$n.2/24 dev eth0
        ip link set eth0 up
        mount -t tmpfs -o mode=0755 mounts /mnt
        # The test's tree, when it lies in /tmp or /run, is kept through the
        # mounts below.
        tree=\${NFSVM_TREE:-}
        [ -z \"\$tree\" ] || { mkdir /mnt/.tree && mount --rbind \"\$tree\" /mnt/.tree; }
        # Its own state for NFS 3 locks: rpcbind and statd of its own.
        mount -t tmpfs -o mode=0755 run /run
        mount -t tmpfs -o mode=0755 nfsstate /var/lib/nfs
        # Its own /tmp: an X server's sockets, locks and keymaps are there.
        mount -t tmpfs -o mode=1777 tmp /tmp
        [ -z \"\$tree\" ] || { mkdir -p \"\$tree\" && mount --rbind /mnt/.tree \"\$tree\"; }
        mkdir -p /run/rpcbind /var/lib/nfs/sm /var/lib/nfs/sm.bak
        rpcbind -w
        rpc.statd --no-notify
    "
}

class_mount() {
    local n=$1 folder=$2 options=$3 at=$4
    # NFS 4 names the folder below the server's root.
    [[ $options == *vers=4* ]] && folder=${folder#"$CLASS_ROOT"}
    class_on "$n" mkdir -p "/mnt/$at"
    class_on "$n" mount -t nfs -o "$options,nosharecache" "10.77.$n.1:$folder" "/mnt/$at"
}

class_stop() {
    local n
    for n in "${!CLASS_HOLDERS[@]}"; do
        kill "${CLASS_HOLDERS[$n]}" 2>/dev/null || true
    done
}
