#!/usr/bin/env bash
# Installing and packaging: a release build of a copy of the sources (given the
# stand-in assets if it has none yet), `cmake --install` into a DESTDIR, the
# Debian package from `cpack -G DEB`, and that package unpacked into a
# throw-away root, where the launcher must prepare a fresh home folder and
# start the packaged program.
source "$(dirname "$0")/lib.sh"
id=org.example.orfelik
started=$SECONDS

mkdir "$T/src"
tar -C "$ORFELIK_SOURCE_DIR" --exclude='./build*' --exclude=./.git --exclude=./.cache \
    --exclude=./compile_commands.json -c . | tar -C "$T/src" -x
complete_assets "$T/src/assets"

# A plain release build: what a package holds, without the test build's sanitizers.
cmake -S "$T/src" -B "$T/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DBUILD_TESTING=OFF -DCMAKE_INSTALL_PREFIX=/usr >"$T/configure.log" 2>&1 ||
    { cat "$T/configure.log"; exit 1; }
cmake --build "$T/build" >"$T/build.log" || { cat "$T/build.log"; exit 1; }
echo "built in $((SECONDS - started)) s"
# The README's build is hardened (_FORTIFY_SOURCE), which warns of results left unread.
no_warning() { ! grep -i -A3 'warning' "$T/configure.log" "$T/build.log"; }
check "the release build prints no warning" no_warning

# --- cmake --install
DESTDIR=$T/dest cmake --install "$T/build" >/dev/null
{
    cat <<LIST
usr/bin/orfelik
usr/libexec/orfelik/orfelik
usr/share/applications/$id.desktop
usr/share/doc/orfelik/changelog.gz
usr/share/doc/orfelik/copyright
usr/share/doc/orfelik/guide.md
usr/share/man/man1/orfelik.1.gz
usr/share/man/ru/man1/orfelik.1.gz
usr/share/icons/hicolor/scalable/apps/$id.svg
usr/share/metainfo/$id.metainfo.xml
usr/share/orfelik/Nado.wav
LIST
    for size in 16 32 48 64 128 256; do echo "usr/share/icons/hicolor/${size}x$size/apps/$id.png"; done
    (cd "$T/src/assets" && find demo -type f -printf 'usr/share/orfelik/%p\n')
    (cd "$T/src/docs" && find screenshots -type f -printf 'usr/share/doc/orfelik/%p\n')
} | LC_ALL=C sort >"$T/expected"
(cd "$T/dest" && find . ! -type d -printf '%P\n') | LC_ALL=C sort >"$T/installed"
check "cmake --install puts exactly the expected files in place" diff "$T/expected" "$T/installed"
check "the demo dictionary is installed as it is in the sources" \
    diff -r "$T/src/assets/demo" "$T/dest/usr/share/orfelik/demo"
check "the launcher and the program are executable" \
    test -x "$T/dest/usr/bin/orfelik" -a -x "$T/dest/usr/libexec/orfelik/orfelik"
validate_tree() {
    appstreamcli validate-tree --no-net "$T/dest" >"$T/tree.log" 2>&1 || { cat "$T/tree.log"; return 1; }
}
check "appstreamcli validate-tree accepts the installed tree" validate_tree

# --- the package, as the README makes it: its target works in a shell with no locale
env -u LC_ALL -u LC_CTYPE -u LANG cmake --build "$T/build" --target deb >"$T/cpack.log" 2>&1 ||
    { cat "$T/cpack.log"; exit 1; }
deb=$T/build/orfelik_2.01_amd64.deb
check "cpack makes orfelik_2.01_amd64.deb" test -f "$deb"
echo "packaged in $((SECONDS - started)) s"
dpkg-deb --info "$deb"

field() { dpkg-deb --field "$deb" "$1"; }
while IFS='|' read -r name want; do
    check "control: $name: $want" test "$(field "$name")" = "$want"
done <<'TABLE'
Package|orfelik
Version|2.01
Architecture|amd64
Section|education
Priority|optional
Maintainer|Orfelik developers <orfelik@example.org>
TABLE
check "control: a description" test -n "$(field Description | sed -n 2p)"

# Depends as a list of package names, without versions.
field Depends | tr ',|' '\n\n' | sed 's/(.*)//; s/ //g' | sed '/^$/d' | sort -u >"$T/depends"
# Debian 13 renamed some libraries for its 64-bit time_t (libqt6core6t64).
# Qt's Wayland client library is linked only for the program's own Wayland
# frames, which a build with Qt 6.4 alone has (README).
wayland=
needed=$(readelf -d "$T/dest/usr/libexec/orfelik/orfelik")
if [[ $needed == *libQt6WaylandClient* ]]; then wayland=libqt6waylandclient6; fi
for package in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6svg6 \
    libsdl2-2.0-0 libsndfile1 libcanberra0 qt6-qpa-plugins $wayland; do
    check "depends on $package" grep -qxE "${package//+/\\+}(t64)?" "$T/depends"
done
# About's picture: the package that holds Qt's SVG icon engine here
# (libqt6svg6 on Debian 12, qt6-svg-plugins on Debian 13).
svg_plugins=$(dpkg-query --search '*/qt6/plugins/iconengines/libqsvgicon.so' | sed 's/[:,].*//')
check "depends on $svg_plugins, which holds the SVG icon engine" grep -qx "$svg_plugins" "$T/depends"
check "depends on no sanitizer runtime" test -z "$(grep -E 'asan|ubsan' "$T/depends")"
check "names no package twice in Depends" \
    test "$(field Depends | tr ',' '\n' | sed 's/(.*)//; s/ //g' | sort | uniq -d)" = ""

lintian_clean() { # not even an informational or pedantic tag
    lintian --info --pedantic "$deb" 2>&1 | grep -v 'root privileges' >"$T/lintian.log"
    [ ! -s "$T/lintian.log" ] || { cat "$T/lintian.log"; return 1; }
}
check "lintian --info --pedantic finds nothing in the package" lintian_clean
check "the program is bound at start-up (BIND_NOW) and its relocations read-only" \
    sh -c "readelf -d '$T/dest/usr/libexec/orfelik/orfelik' | grep -q 'BIND_NOW' &&
           readelf -l '$T/dest/usr/libexec/orfelik/orfelik' | grep -q GNU_RELRO"
check "the manual pages read as man pages" \
    sh -c "man -l '$T/dest/usr/share/man/man1/orfelik.1.gz' | grep -q 'orfelik - dictation trainer' &&
           man -l '$T/dest/usr/share/man/ru/man1/orfelik.1.gz' | grep -q 'тренажёр диктантов'"

dpkg-deb --contents "$deb" >"$T/contents"
awk '{print $NF}' "$T/contents" | grep -v '/$' | sed 's|^\./||' | LC_ALL=C sort >"$T/packaged"
check "the package holds exactly what cmake --install puts in place" diff "$T/expected" "$T/packaged"
check "every packaged file belongs to root" test -z "$(awk '$2 != "root/root"' "$T/contents")"
check "the launcher is packaged as rwxr-xr-x" \
    grep -qE '^-rwxr-xr-x .* \./usr/bin/orfelik$' "$T/contents"

# --- the unpacked package: the launcher, with a fake HOME
dpkg -x "$deb" "$T/root"
program=$T/root/usr/libexec/orfelik/orfelik
check "the packaged program finds all its libraries" \
    test -z "$(ldd "$program" | grep 'not found')"
mkdir "$T/home"
started_program() { # the real program is up after 3 s unless it failed at start
    env -u XDG_DATA_HOME HOME="$T/home" QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy \
        timeout 3 "$T/root/usr/bin/orfelik" >"$T/run.log" 2>&1
    [ $? -eq 124 ] || { cat "$T/run.log"; return 1; }
}
check "the packaged launcher starts the packaged program" started_program
home=$T/home/.local/share/orfelik
check "... after giving it an empty results log" test -f "$home/Top.top" -a ! -s "$home/Top.top"
check "... the template" cmp -s "$T/root/usr/share/orfelik/Nado.wav" "$home/Nado.wav"
check "... and the demo dictionary" diff -r "$T/root/usr/share/orfelik/demo/Пример" "$home/Пример"

# The launcher runs the program that is beside it, in the home folder.
mv "$program" "$program.real"
printf '#!/bin/sh\nreadlink -f "$0"\npwd\n' >"$program"
chmod +x "$program"
check "the packaged launcher runs the packaged program in the home folder" \
    test "$(env -u XDG_DATA_HOME HOME="$T/home" "$T/root/usr/bin/orfelik")" = "$program"$'\n'"$home"

echo "took $((SECONDS - started)) s"
finish
