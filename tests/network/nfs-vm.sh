# A small virtual machine for the network tests, sourced by them.
#
# It runs Debian's own kernel (from the linux-image package, unpacked, never
# installed) with an initramfs made here from busybox-static and the few
# modules it needs. The host's root is its root, shared read-only over 9p, so
# nothing is installed in it: every program it runs is the host's. Writable
# are only its own memory (/tmp, /run, /var/lib/nfs, ...) and one folder of
# the host, shared read-write at the same path, where a test leaves what it
# found.
#
# Why a machine at all: the computers of a school share the program's folder
# over NFS, and this host's kernel may have no NFS client (a container's or a
# small cloud machine's kernel often has none, and cannot load modules). The
# machine's kernel has both the server and the client, so the "computers" are
# made inside it: each in its own network namespace (its own address, so the
# server sees one NFS client per computer, with its own lock state), its own
# host name (UTS namespace) and its own mount of the shared folder (mount
# namespace, nosharecache). What they share with real computers: the NFS
# protocol over TCP, the client's caches and the server's locking. What they
# do not: a wire's delays, and separate clocks.
#
# KVM is used when /dev/kvm works and the machine boots with it within 20 s;
# otherwise plain emulation (TCG), much slower. On a cloud machine whose own
# kernel had no NFS and whose nested KVM hung (no output at all), the machine
# booted with TCG in about 10 s and the five-computer class test took about
# 4 to 5 minutes in all.
#
# nfsvm_ready: 0 when a machine can be booted here; otherwise 1 with the reason
#   in NFSVM_SKIP.
# nfsvm_run OUT SCRIPT [ARGS...]: boots the machine, runs bash SCRIPT ARGS in
#   it with OUT (a folder of the host) writable at its own path, powers off;
#   returns SCRIPT's exit status (or 1 when the machine failed; its console
#   output is in OUT/console.log).
#
# NFSVM_CACHE (default ~/.cache/orfelik/vm) keeps the unpacked kernel between
# runs; NFSVM_ACCEL=kvm|tcg forces one accelerator; NFSVM_MEMORY (MiB, default
# 6144: 20 computers' sanitizer builds of the test driver take 200 MiB each)
# and NFSVM_CPUS (default 6) size the machine. NFSVM_TREE names a folder
# in one of the machine's own (/tmp, say) to share with it read-only at its
# path: a tree built there is not in the machine's own /tmp.

NFSVM_CACHE=${NFSVM_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/orfelik/vm}
NFSVM_MEMORY=${NFSVM_MEMORY:-6144}
NFSVM_CPUS=${NFSVM_CPUS:-6}
NFSVM_SKIP=""
NFSVM_KERNEL=""      # the kernel image
NFSVM_MODULES=""     # the folder holding lib/modules/<version>
NFSVM_VERSION=""     # the kernel's version, as uname -r says
NFSVM_ACCEL_USED=""

# The modules the machine needs, dependencies found by modprobe: the disk-less
# boot over virtio and 9p, then the NFS server and client, the computers'
# links, and the SMB client with the algorithms SMB 3 signs with.
NFSVM_BOOT_MODULES=(virtio_pci 9pnet_virtio 9p)
NFSVM_MORE_MODULES=(nfsd nfsv3 nfsv4 veth cifs cmac sha512_generic ccm gcm ctr ghash-generic ecb nls_utf8)

nfsvm_log() { printf '[nfsvm %s] %s\n' "$(date +%T.%3N)" "$*" >&2; }

# The kernel package the Debian metapackage linux-image-amd64 names.
nfsvm_kernel_package() {
    apt-cache depends linux-image-amd64 2>/dev/null |
        awk '/Depends: linux-image-[0-9]/ { print $2; exit }'
}

# nfsvm_cached DIR: DIR holds an unpacked kernel with every module named above.
nfsvm_cached() {
    local dir=$1 module
    [ -f "$dir/ready" ] || return 1
    for module in "${NFSVM_BOOT_MODULES[@]}" "${NFSVM_MORE_MODULES[@]}"; do
        modprobe -d "$dir" -S "$(cat "$dir/ready")" --show-depends "$module" >/dev/null 2>&1 || return 1
    done
}

# nfsvm_kernel: a kernel and its modules in NFSVM_CACHE, fetched with
# apt-get download and unpacked when missing; keeps only the modules needed.
nfsvm_kernel() {
    local package dir
    package=$(nfsvm_kernel_package)
    [ -n "$package" ] || { NFSVM_SKIP="apt knows no package linux-image-amd64"; return 1; }
    dir="$NFSVM_CACHE/$package"
    if ! nfsvm_cached "$dir"; then
        local work
        work=$(mktemp -d "${TMPDIR:-/tmp}/orfelik-kernel.XXXXXX")
        nfsvm_log "fetching $package"
        if ! (cd "$work" && apt-get download "$package" >download.log 2>&1); then
            NFSVM_SKIP="cannot download $package: $(tail -n 1 "$work/download.log")"
            rm -rf "$work"
            return 1
        fi
        dpkg-deb -x "$work"/*.deb "$work/root"
        # Debian 13's kernel package has its modules in /usr/lib/modules only;
        # both folders are one, as on a merged-/usr system, whichever one this
        # system's depmod and modprobe look in.
        [ -e "$work/root/lib" ] || ln -s usr/lib "$work/root/lib"
        local version
        version=$(ls "$work/root/lib/modules")
        depmod -b "$work/root" "$version"
        rm -rf "$dir"
        mkdir -p "$dir/lib/modules/$version" "$dir/usr/lib"
        ln -s ../../lib/modules "$dir/usr/lib/modules"
        cp "$work/root/boot/vmlinuz-$version" "$dir/vmlinuz"
        local module file
        for module in "${NFSVM_BOOT_MODULES[@]}" "${NFSVM_MORE_MODULES[@]}"; do
            for file in $(modprobe -d "$work/root" -S "$version" --show-depends "$module" |
                awk '$1 == "insmod" { print $2 }'); do
                mkdir -p "$dir/$(dirname "${file#"$work/root/"}")"
                cp -n "$file" "$dir/${file#"$work/root/"}"
            done
        done
        cp "$work/root/lib/modules/$version"/modules.{order,builtin,builtin.modinfo} "$dir/lib/modules/$version/"
        depmod -b "$dir" "$version"
        rm -rf "$work"
        echo "$version" >"$dir/ready"
    fi
    NFSVM_KERNEL="$dir/vmlinuz"
    NFSVM_MODULES="$dir"
    NFSVM_VERSION=$(cat "$dir/ready")
}

# nfsvm_initramfs FILE: busybox, the boot modules in load order, and /init.
nfsvm_initramfs() {
    local file=$1 tree module path
    tree=$(mktemp -d "${TMPDIR:-/tmp}/orfelik-initramfs.XXXXXX")
    mkdir -p "$tree"/{bin,dev,proc,sys,root,modules}
    cp /bin/busybox "$tree/bin/busybox"
    local order=()
    for module in "${NFSVM_BOOT_MODULES[@]}"; do
        for path in $(modprobe -d "$NFSVM_MODULES" -S "$NFSVM_VERSION" --show-depends "$module" |
            awk '$1 == "insmod" { print $2 }'); do
            [[ " ${order[*]} " == *" $(basename "$path") "* ]] && continue
            cp "$path" "$tree/modules/"
            order+=("$(basename "$path")")
        done
    done
    printf '%s\n' "${order[@]}" >"$tree/modules/order"
    cat >"$tree/init" <<'EOF'
#!/bin/busybox sh
/bin/busybox --install -s /bin
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
for module in $(cat /modules/order); do insmod "/modules/$module"; done
fail() { echo "nfsvm: $*"; reboot -f; }
mount -t 9p -o trans=virtio,version=9p2000.L,ro,cache=loose,msize=512000 hostroot /root ||
    fail "cannot mount the host's root"
mount --rbind /proc /root/proc
mount --rbind /sys /root/sys
mount --rbind /dev /root/dev
mkdir -p /root/dev/pts /root/dev/shm
ln -s /proc/self/fd /root/dev/fd
ln -s /proc/self/fd/0 /root/dev/stdin
ln -s /proc/self/fd/1 /root/dev/stdout
ln -s /proc/self/fd/2 /root/dev/stderr
mount -t devpts devpts /root/dev/pts
mount -t tmpfs -o mode=1777 shm /root/dev/shm
for dir in /tmp /var/tmp /run /var/run /var/lib/nfs /var/log; do
    [ -d "/root$dir" ] && ! [ -L "/root$dir" ] && mount -t tmpfs -o mode=0755 writable "/root$dir"
done
chmod 1777 /root/tmp /root/var/tmp
# A tree that lies in one of those folders is shared on its own.
if [ -n "${nfsvm_tree:-}" ]; then
    mkdir -p "/root$nfsvm_tree"
    mount -t 9p -o trans=virtio,version=9p2000.L,ro,cache=loose,msize=512000 tree "/root$nfsvm_tree" ||
        fail "cannot mount $nfsvm_tree"
fi
# Mounted last: it may lie in one of the folders above.
mkdir -p "/root$nfsvm_out"
mount -t 9p -o trans=virtio,version=9p2000.L,rw,msize=512000 out "/root$nfsvm_out" ||
    fail "cannot mount $nfsvm_out"
echo booted >"/root$nfsvm_out/booted"
hostname nfsvm
ip link set lo up
# The host's root becomes the machine's: namespaces made in it see it as /.
# When the script ends, its status is left and the machine goes off at once.
exec switch_root /root /bin/bash -c '
    cd "$nfsvm_out" && bash "$nfsvm_out/run.sh" </dev/console >/dev/console 2>&1
    echo "$?" >"$nfsvm_out/status"
    sync
    echo b >/proc/sysrq-trigger'
EOF
    chmod +x "$tree/init"
    (cd "$tree" && find . | cpio -o -H newc --quiet) | gzip -1 >"$file"
    rm -rf "$tree"
}

nfsvm_ready() {
    command -v qemu-system-x86_64 >/dev/null || { NFSVM_SKIP="qemu-system-x86_64 is not installed (qemu-system-x86)"; return 1; }
    [ -x /bin/busybox ] && /bin/busybox --list 2>/dev/null | grep -qx insmod ||
        { NFSVM_SKIP="no static busybox at /bin/busybox (busybox-static)"; return 1; }
    local tool
    for tool in cpio depmod modprobe rpc.nfsd rpc.mountd exportfs mount.nfs rpcbind rpc.statd ip unshare nsenter; do
        command -v "$tool" >/dev/null || { NFSVM_SKIP="$tool is missing"; return 1; }
    done
    nfsvm_kernel
}

# nfsvm_kvm_works: /dev/kvm can be opened for writing.
nfsvm_kvm_works() { [ -c /dev/kvm ] && { : <>/dev/kvm; } 2>/dev/null; }

# nfsvm_boot OUT ACCEL BOOT_TIMEOUT: runs the machine until it powers off.
# Returns 2 when it did not boot within BOOT_TIMEOUT seconds (and was stopped).
nfsvm_boot() {
    local out=$1 accel=$2 boot_timeout=$3 args=() tree=() append="console=ttyS0 panic=-1 quiet loglevel=4 nfsvm_out=$out"
    case $accel in
    kvm) args=(-accel kvm -cpu host) ;;
    tcg) args=(-accel tcg,thread=multi -cpu max) ;;
    esac
    if [ -n "${NFSVM_TREE:-}" ]; then
        tree=(-fsdev "local,id=tree,path=$NFSVM_TREE,security_model=none,readonly=on,multidevs=remap"
            -device virtio-9p-pci,fsdev=tree,mount_tag=tree)
        append+=" nfsvm_tree=$NFSVM_TREE"
    fi
    rm -f "$out/booted" "$out/status"
    setpriv --pdeathsig KILL -- qemu-system-x86_64 "${args[@]}" -m "$NFSVM_MEMORY" -smp "$NFSVM_CPUS" \
        -machine q35 -nodefaults -no-user-config -display none -no-reboot \
        -serial "file:$out/console.log" -nic none \
        -kernel "$NFSVM_KERNEL" -initrd "$out/initramfs.gz" \
        -append "$append" "${tree[@]}" \
        -fsdev local,id=hostroot,path=/,security_model=none,readonly=on,multidevs=remap \
        -device virtio-9p-pci,fsdev=hostroot,mount_tag=hostroot \
        -fsdev local,id=out,path="$out",security_model=none \
        -device virtio-9p-pci,fsdev=out,mount_tag=out \
        >"$out/qemu.log" 2>&1 &
    local qemu=$! deadline=$((SECONDS + boot_timeout))
    while [ ! -f "$out/booted" ]; do
        if ! kill -0 "$qemu" 2>/dev/null; then
            wait "$qemu" || true
            return 1
        fi
        if ((SECONDS >= deadline)); then
            kill -KILL "$qemu" 2>/dev/null
            wait "$qemu" 2>/dev/null || true
            return 2
        fi
        sleep 0.2
    done
    nfsvm_log "booted with $accel in $((SECONDS + boot_timeout - deadline)) s"
    wait "$qemu" || true
}

nfsvm_run() {
    local out=$1 script=$2
    shift 2
    nfsvm_initramfs "$out/initramfs.gz"
    {
        printf 'export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/tmp\n'
        printf 'export NFSVM_MODULES=%q NFSVM_VERSION=%q\n' "$NFSVM_MODULES" "$NFSVM_VERSION"
        # The test's environment that matters inside (the sources, the sanitizers).
        local name
        for name in ORFELIK_SOURCE_DIR NFSVM_TREE ASAN_OPTIONS UBSAN_OPTIONS E2E_WM NFS_WAYS CLASS_SERVER; do
            [ -n "${!name:-}" ] && printf 'export %s=%q\n' "$name" "${!name}"
        done
        printf 'exec bash %q' "$script"
        printf ' %q' "$@"
        printf '\n'
    } >"$out/run.sh"
    local accel=${NFSVM_ACCEL:-}
    if [ -z "$accel" ]; then
        accel=tcg
        nfsvm_kvm_works && accel=kvm
    fi
    local status=0
    # With KVM the machine boots in a few seconds: one that has said nothing
    # after 20 hangs.
    nfsvm_boot "$out" "$accel" 20 || status=$?
    if ((status == 2)) && [ "$accel" = kvm ] && [ -z "${NFSVM_ACCEL:-}" ]; then
        nfsvm_log "no boot with KVM within 20 s: trying plain emulation"
        accel=tcg
        status=0
        nfsvm_boot "$out" tcg 300 || status=$?
    fi
    NFSVM_ACCEL_USED=$accel
    if ((status != 0)) || [ ! -f "$out/status" ]; then
        nfsvm_log "the machine failed ($([ -f "$out/booted" ] && echo "after booting" || echo "before booting")):"
        tail -n 30 "$out/console.log" >&2 2>/dev/null || true
        tail -n 5 "$out/qemu.log" >&2 2>/dev/null || true
        return 1
    fi
    return "$(cat "$out/status")"
}
