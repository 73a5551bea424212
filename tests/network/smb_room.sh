# The computer room of tests/network/classroom.sh with an SMB file server
# instead of NFS: Samba's smbd (the host's, from its root) shares the class
# folders, and each computer mounts them with the kernel's CIFS client over
# SMB 3.1.1. Sourced after classroom.sh by tests/network/nfs_class.sh (when
# CLASS_SERVER names this file); it replaces class_server, class_folder and
# class_mount, and the ways of mounting:
#   smb3          the client's default cache (cache=strict): reads and writes
#                 go through the page cache only while the server grants a
#                 lease, which a second computer opening the file breaks; the
#                 way a school's computers mount a share
#   smb3-nocache  cache=none: every read and write goes to the server
# Both without the Unix extensions (Samba's default for SMB 3): what the
# server enforces is Windows' semantics, where a byte-range lock is
# mandatory and keeps other computers from even reading the range.

CLASS_SMB=/tmp/class-smb   # smbd's configuration, state and logs
CLASS_SMB_PASSWORD=class

ways=("smb3 vers=3.1.1" "smb3-nocache vers=3.1.1,cache=none")

class_server() {
    command -v smbd >/dev/null && command -v mount.cifs >/dev/null ||
        { class_log "cannot serve SMB: smbd or mount.cifs is missing (samba, cifs-utils)"; return 1; }
    # SMB 3 signs every message (AES-CMAC, SHA-512 for the session's key);
    # the kernel asks for those algorithms when it mounts, and this machine
    # cannot load a module on its own: they are loaded first.
    local module
    for module in veth cifs cmac sha512_generic ccm gcm ctr ghash-generic ecb nls_utf8; do
        class_modprobe "$module" || { class_log "cannot serve SMB: cannot load the module $module"; return 1; }
    done
    mkdir -p "$CLASS_ROOT" "$CLASS_SMB"/{private,state,cache,lock,pid,ncalrpc,log}
    mount -t tmpfs -o mode=0755 classdisk "$CLASS_ROOT"
    cat >"$CLASS_SMB/smb.conf" <<EOF
[global]
    server role = standalone server
    server min protocol = SMB3
    disable netbios = yes
    smb ports = 445
    private dir = $CLASS_SMB/private
    state directory = $CLASS_SMB/state
    cache directory = $CLASS_SMB/cache
    lock directory = $CLASS_SMB/lock
    pid directory = $CLASS_SMB/pid
    ncalrpc dir = $CLASS_SMB/ncalrpc
    log file = $CLASS_SMB/log/%m.log
    load printers = no
    printcap name = /dev/null
    passdb backend = tdbsam
[class]
    path = $CLASS_ROOT
    read only = no
EOF
    printf '%s\n%s\n' "$CLASS_SMB_PASSWORD" "$CLASS_SMB_PASSWORD" |
        smbpasswd -c "$CLASS_SMB/smb.conf" -a -s root >/dev/null ||
        { class_log "cannot serve SMB: smbpasswd failed"; return 1; }
    smbd -D -s "$CLASS_SMB/smb.conf" 2>/dev/null ||
        { class_log "cannot serve SMB: smbd does not start"; return 1; }
    local deadline=$((SECONDS + 30))
    until [ -s "$CLASS_SMB/pid/smbd.pid" ]; do
        ((SECONDS < deadline)) || { class_log "cannot serve SMB: smbd wrote no pid"; return 1; }
        sleep 0.2
    done
    # No grace to wait for, unlike NFS 3's locks after a server's start.
    CLASS_STARTED=$((SECONDS - 3600))
    class_log "SMB server up: $(smbd --version)"
}

class_folder() {
    local dir="$CLASS_ROOT/$1"
    mkdir -p "$dir"
    # A file system of its own, as each of the NFS server's class folders:
    # the computers mount it as a folder of the one share.
    mount -t tmpfs -o mode=0755 "class-$1" "$dir"
    CLASS_FOLDER=$dir
}

class_mount() {
    local n=$1 folder=$2 options=$3 at=$4
    class_on "$n" mkdir -p "/mnt/$at"
    class_on "$n" mount -t cifs -o "$options,username=root,password=$CLASS_SMB_PASSWORD" \
        "//10.77.$n.1/class/${folder#"$CLASS_ROOT/"}" "/mnt/$at"
}
