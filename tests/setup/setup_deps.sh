#!/usr/bin/env bash
# scripts/deps on made-up machines: apt-get, sudo, dpkg-query, id, locale and
# locale-gen are stand-ins that only write down what they are asked, so
# nothing is installed and no network is needed. Each row of the table below
# is one machine; the checks after it say what scripts/deps must have asked
# for there. Last, the scripts that call scripts/deps are run up to that call.
source "$(dirname "$0")/../install/lib.sh"

# The stand-ins. sudo runs its command with VIA=sudo, so that what is asked
# through it is written down as "sudo apt-get ...", what is asked directly as
# "apt-get ...". dpkg-query reports the packages of $INSTALLED ("*": all).
stubs=$T/stubs
mkdir -p "$stubs"
stub() { # name, body
    printf '#!/bin/bash\n%s\n' "$2" >"$stubs/$1"
    chmod +x "$stubs/$1"
}
stub apt-get 'echo "${VIA:-}apt-get $*" >>"$LOG"'
stub locale-gen 'echo "${VIA:-}locale-gen" >>"$LOG"'
stub sudo 'VIA="sudo " exec "$@"'
stub dpkg-query '[[ $INSTALLED == "*" || " $INSTALLED " == *" ${!#} "* ]] && printf "install ok installed"'
stub id '[ "$1" = -u ] && echo "$FAKE_UID"'
# locale writes its list a line at a time, as a long list reaches the pipe in
# pieces: a reader that stops at the line it wants must not make it fail.
stub locale '[ "$1" = -a ] && for l in $LOCALES; do echo "$l"; sleep 0.05; done'

# What scripts/deps and the stand-ins need besides: the real tools, on a PATH
# of their own (without sudo, /usr/sbin or /sbin).
tools=$T/tools
mkdir -p "$tools"
for tool in env grep sed tee sleep; do ln -s "$(command -v "$tool")" "$tools/$tool"; done

# The machines. uid: what id -u says (0 is root); sudo: whether sudo is on
# PATH; installed: the packages installed, comma-separated ("-": none, "*":
# all); locales: what locale -a lists; sbin: where locale-gen is, below the
# machine's root (never on PATH); gen: the ru_RU line in its locale.gen
# (commented, or none at all); release: the Debian release its os-release
# names ("-": no os-release); arguments: scripts/deps' ("-": none).
machines='
plain       0     yes  -                        C.utf8,POSIX             usr/sbin  commented  bookworm  -
test        0     yes  -                        C.utf8,POSIX             usr/sbin  commented  bookworm  --test
plain13     0     yes  -                        C.utf8,POSIX             usr/sbin  commented  trixie    -
test13      0     yes  -                        C.utf8,POSIX             usr/sbin  commented  trixie    --test
sbin        0     no   *                        C.utf8                   sbin      none       -         --test
nosudo      1000  no   -                        C.utf8                   usr/sbin  commented  bookworm  -
nosudo_gen  1000  no   *                        C.utf8                   usr/sbin  commented  bookworm  --test
sudo        1000  yes  -                        C.utf8                   usr/sbin  commented  bookworm  --test
pipewire    0     no   pipewire,pipewire-pulse  C.utf8                   usr/sbin  commented  bookworm  --test
pulseaudio  0     no   pulseaudio               C.utf8                   usr/sbin  commented  bookworm  --test
ready       1000  no   *                        ru_RU.utf8,C.utf8,POSIX  usr/sbin  commented  trixie    --test
'
while read -r machine uid sudo installed locales sbin gen release arguments; do
    [ -n "$machine" ] || continue
    m=$T/$machine
    mkdir -p "$m/bin" "$m/root/$sbin" "$m/root/etc"
    ln -s "$tools"/* "$stubs"/{apt-get,dpkg-query,id,locale} "$m/bin/"
    [ "$sudo" = no ] || ln -s "$stubs/sudo" "$m/bin/"
    ln -s "$stubs/locale-gen" "$m/root/$sbin/"
    case $gen in
        commented) printf '# en_US.UTF-8 UTF-8\n# ru_RU.UTF-8 UTF-8\n' ;;
        none) printf '# en_US.UTF-8 UTF-8\n' ;;
    esac >"$m/root/etc/locale.gen"
    [ "$release" = - ] || printf 'ID=debian\nVERSION_CODENAME=%s\n' "$release" >"$m/root/etc/os-release"
    [ "$installed" != - ] || installed=
    [ "$arguments" != - ] || arguments=
    : >"$m/log"
    # shellcheck disable=SC2086 # the arguments are words
    env -i PATH="$m/bin" ORFELIK_SYSTEM_ROOT="$m/root" LOG="$m/log" FAKE_UID="$uid" \
        INSTALLED="${installed//,/ }" LOCALES="${locales//,/ }" \
        "$BASH" "$ORFELIK_SOURCE_DIR/scripts/deps" $arguments >"$m/out" 2>"$m/err" &&
        echo 0 >"$m/status" || echo $? >"$m/status"
done <<<"$machines"

not() { ! "$@"; }
succeeded() { [ "$(cat "$T/$1/status")" -eq 0 ]; }
asked() { grep -qx -- "$2" "$T/$1/log"; }        # machine, a whole line of its log
asked_nothing() { [ ! -s "$T/$1/log" ]; }
asks_for() { # machine, package
    grep '^\(sudo \)\?apt-get install ' "$T/$1/log" | tr ' ' '\n' | grep -qxF -- "$2"
}
only_through_sudo() { ! grep -qv '^sudo ' "$T/$1/log"; }
never_through_sudo() { ! grep -q '^sudo ' "$T/$1/log"; }
says_what_to_do() { # in one line, and nothing else
    [ "$(cat "$T/$1/out" "$T/$1/err" | wc -l)" -eq 1 ] &&
        grep -q 'run this as root (or install sudo)' "$T/$1/err"
}
ru_enabled() { grep -qx 'ru_RU\.UTF-8 UTF-8' "$T/$1/root/etc/locale.gen"; }

building=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-svg-dev libsndfile1-dev libsdl2-dev
    libcanberra-dev libpulse-dev libx11-dev qt6-wayland qt6-wayland-dev fonts-dejavu-core
    fonts-liberation)
testing=(xvfb xauth xdotool openbox fluxbox pulseaudio weston espeak-ng imagemagick clang-format
    sox locales pipewire pipewire-pulse wireplumber clang libclang-rt-dev lintian sshfs procps
    libfuse3-dev qemu-system-x86 iproute2)

for machine in plain plain13; do
    for package in "${building[@]}"; do
        check "$machine: asks for $package" asks_for $machine "$package"
    done
    for package in "${testing[@]}"; do
        check "$machine: does not ask for $package" not asks_for $machine "$package"
    done
done
for machine in test test13; do
    for package in "${building[@]}" "${testing[@]}"; do
        check "$machine --test: asks for $package" asks_for $machine "$package"
    done
done
# Qt's SVG image plugins (About's picture): part of libqt6svg6 on Debian 12, a
# package of their own on Debian 13.
for machine in plain test; do
    check "$machine (Debian 12): does not ask for qt6-svg-plugins" not asks_for $machine qt6-svg-plugins
done
for machine in plain13 test13; do
    check "$machine (Debian 13): asks for qt6-svg-plugins" asks_for $machine qt6-svg-plugins
done
check "plain: succeeds" succeeded plain
check "plain: generates no locale" not asked plain locale-gen
check "--test: generates the locale with locale-gen from /usr/sbin, not on PATH" asked test locale-gen
check "--test: enables ru_RU.UTF-8 in locale.gen" ru_enabled test
check "root: asks nothing through sudo" never_through_sudo test
check "root, all installed: asks for no package" not asked sbin "apt-get .*"
check "root, all installed: generates the locale with locale-gen from /sbin" asked sbin locale-gen
check "root, no ru_RU line in locale.gen: adds it" ru_enabled sbin

for machine in nosudo nosudo_gen; do
    check "$machine: fails" not succeeded $machine
    check "$machine: says in one line what to do" says_what_to_do $machine
    check "$machine: asks nothing" asked_nothing $machine
done

check "sudo: updates the package lists through sudo" asked sudo "sudo apt-get update -qq"
check "sudo: installs through sudo" asks_for sudo xvfb
check "sudo: generates the locale through sudo" asked sudo "sudo locale-gen"
check "sudo: asks nothing without sudo" only_through_sudo sudo
check "sudo: enables ru_RU.UTF-8 in locale.gen" ru_enabled sudo

check "pipewire-pulse installed: does not ask for pulseaudio" not asks_for pipewire pulseaudio
check "pipewire-pulse installed: still asks for the rest" asks_for pipewire xvfb
check "pulseaudio installed: does not ask for pipewire-pulse" not asks_for pulseaudio pipewire-pulse
check "pulseaudio installed: does not ask for wireplumber" not asks_for pulseaudio wireplumber
check "pulseaudio installed: still asks for the rest" asks_for pulseaudio xvfb

check "all there: succeeds without sudo" succeeded ready
check "all there: asks nothing" asked_nothing ready

# Every package scripts/deps asks for on a bare machine, with --test and the
# SMB class's too, is named (in backquotes) in a row of the README's tables of
# dependencies; a name there may be a pattern (libclang-rt-*-dev).
m=$T/test
env -i PATH="$m/bin" ORFELIK_SYSTEM_ROOT="$m/root" LOG="$T/all.log" FAKE_UID=0 INSTALLED= \
    LOCALES=ru_RU.utf8 ORFELIK_NETWORK_VM=1 "$BASH" "$ORFELIK_SOURCE_DIR/scripts/deps" --test >/dev/null
mapfile -t named < <(sed -n '/^## Dependencies/,/^## /{/^|/p}' "$ORFELIK_SOURCE_DIR/README.md" |
    cut -d'|' -f2 | grep -o '`[^`]*`' | tr -d '`')
unnamed() {
    local package name found=()
    for package in $(grep '^apt-get install ' "$T/all.log" | tr ' ' '\n' | grep -v '^-' | tail -n +3); do
        for name in "${named[@]}"; do
            # shellcheck disable=SC2053 # the name may be a pattern
            [[ $package == $name ]] && continue 2
        done
        found+=("$package")
    done
    ((${#found[@]} == 0)) || { echo "not in the README's tables: ${found[*]}"; return 1; }
}
check "the README names every package scripts/deps installs" unnamed
check "... among them the SMB class's" grep -q ' samba ' "$T/all.log"

# The scripts that start with scripts/deps, each in a copy of the tree whose
# scripts/deps writes down its arguments and stops the script there.
tree=$T/tree
mkdir -p "$tree/scripts"
printf '#!/bin/bash\necho "deps $*" >"%s"\nexit 1\n' "$tree/asked" >"$tree/scripts/deps"
chmod +x "$tree/scripts/deps"
calls_deps() { # script, the line its scripts/deps is to write
    cp "$ORFELIK_SOURCE_DIR/scripts/$1" "$tree/scripts/$1"
    rm -f "$tree/asked"
    ! "$BASH" "$tree/scripts/$1" </dev/null >/dev/null 2>&1 && [ "$(cat "$tree/asked")" = "$2" ]
}
check "scripts/run installs what running needs" calls_deps run "deps "
for script in test bench fuzz screenshots; do
    check "scripts/$script installs what testing needs" calls_deps $script "deps --test"
done

finish
