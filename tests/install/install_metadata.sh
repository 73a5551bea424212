#!/usr/bin/env bash
# The desktop entry, the AppStream metainfo and the icons as the desktop's
# tools read them.
source "$(dirname "$0")/lib.sh"
id=org.example.orfelik
data=$ORFELIK_SOURCE_DIR/data
# The metainfo as the build wrote it, with the project's version, beside the program.
metainfo_file=$(dirname "$(realpath "$1")")/data/$id.metainfo.xml

check "desktop-file-validate accepts the desktop entry" \
    desktop-file-validate "$data/$id.desktop"
# The developer is named in AppStream 1.0's <developer> (Debian 13), which
# replaced <developer_name>; AppStream 0.16 (Debian 12) does not know the tag
# yet and says so in a note, the one note allowed there.
appstream_version=$(appstreamcli --version | sed -n 's/^AppStream version: //p')
known_to_be_new=
dpkg --compare-versions "$appstream_version" lt 1.0 && known_to_be_new='unknown-tag developer$'
validate_pedantic() { # passes with not even a pedantic note
    appstreamcli validate --no-net --pedantic "$metainfo_file" >"$T/appstream" 2>&1 ||
        { cat "$T/appstream"; return 1; }
    ! grep -E '^[EWIP]:' "$T/appstream" | grep -Ev "${known_to_be_new:-^$}"
}
check "appstreamcli validate --pedantic accepts the metainfo without a note" validate_pedantic

entry() { # key → its value in the desktop entry
    sed -n "s/^$1=//p" "$data/$id.desktop"
}
metainfo() { # element → its text in the metainfo (one line each)
    sed -n "s|^ *<$1[^>]*>\(.*\)</$1>.*|\1|p" "$metainfo_file"
}
while IFS='|' read -r key want; do
    check "desktop entry: $key=$want" test "$(entry "$key")" = "$want"
done <<'TABLE'
Name|Орфелик
Exec|orfelik
Icon|org.example.orfelik
Categories|Education;Languages;
Terminal|false
TABLE
check "desktop entry: Comment in English and Russian" \
    test -n "$(entry Comment)" -a -n "$(entry 'Comment\[ru\]')"
check "metainfo: launches this desktop entry" test "$(metainfo launchable)" = "$id.desktop"
check "metainfo: id matches the desktop entry's name" test "$(metainfo id)" = "$id"
check "metainfo: a release for the program's version" \
    grep -q "<release version=\"$(sed -n 's/^project(orfelik VERSION \([0-9.]*\).*/\1/p' "$ORFELIK_SOURCE_DIR/CMakeLists.txt")\"" \
    "$metainfo_file"

# Each PNG icon is a square of its size: width and height in the IHDR chunk.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{print $3*256+$4 "x" $7*256+$8}'; }
for size in 16 32 48 64 128 256; do
    png=$ORFELIK_SOURCE_DIR/assets/icons/orfelik-$size.png
    check "icon $size×$size is a PNG of that size" \
        test "$(head -c 8 "$png" | od -An -tx1 | tr -d ' ')/$(png_size "$png")" = "89504e470d0a1a0a/${size}x${size}"
done

finish
