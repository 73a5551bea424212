#!/usr/bin/env bash
# The launcher's preparation of the home folder, with a fake program that
# reports the folder it was started in, so no display is needed: a first start
# fills an empty home folder, later starts bring back only what is missing and
# never change what the user has.
source "$(dirname "$0")/lib.sh"

data=$T/data
make_wav "$data/Nado.wav" 300
make_dictionary "$data/demo" Пример собака молоко
make_dictionary "$data/demo" Второй заяц
chmod -R a-w "$data" # as installed files may be: the copies must still be the user's to edit

# The fake program: prints its folder and arguments, one a line; started to
# report a failure of the launcher, it prints that and fails as the real one does.
mkdir -p "$T/root/libexec" "$T/root/bin" "$T/elsewhere"
cat >"$T/root/libexec/fake" <<'FAKE'
#!/bin/sh
if [ -n "${ORFELIK_LAUNCH_FAILURE:-}" ]; then echo "failure:$ORFELIK_LAUNCH_FAILURE"; exit 1; fi
pwd
for a in "$@"; do echo "arg:$a"; done
FAKE
chmod +x "$T/root/libexec/fake"
launcher=$T/root/bin/orfelik
cmake -DOUTPUT="$launcher" -DPROGRAM=../libexec/fake -DDATA="$data" \
    -P "$ORFELIK_SOURCE_DIR/cmake/Launcher.cmake"

start() { # runs the launcher with the given environment; output in $T/out
    env -u XDG_DATA_HOME "$@" "$launcher" -x "два слова" >"$T/out" 2>"$T/err"
}
started_in() { [ "$(head -n1 "$T/out")" = "$1" ]; }
same_tree() { diff -r "$1" "$2" >/dev/null; }
writable_by_owner() { [ -z "$(find "$1" ! -perm -u+w)" ]; }

# --- first start
xdg=$T/xdg
check "first start runs the program" start XDG_DATA_HOME="$xdg"
home=$xdg/orfelik
check "the program runs in \$XDG_DATA_HOME/orfelik" started_in "$home"
check "the program gets the launcher's arguments unchanged" \
    diff <(tail -n +2 "$T/out") <(printf 'arg:-x\narg:два слова\n')
check "an empty results log is made" test -f "$home/Top.top" -a ! -s "$home/Top.top"
check "the template is copied" cmp -s "$data/Nado.wav" "$home/Nado.wav"
check "the demo dictionary is copied whole" same_tree "$data/demo/Пример" "$home/Пример"
check "every demo dictionary is copied" same_tree "$data/demo/Второй" "$home/Второй"
check "the copies are writable by the user" writable_by_owner "$home"
check "no half-made copies are left" test -z "$(find "$home" -name '.*')"

# --- the user's own files survive every later start
printf '22.12.2026 Пример 3 0\r\n' >"$home/Top.top"
make_wav "$home/Nado.wav" 999
printf 'свой\r\n' | iconv -f UTF-8 -t CP1251 >"$home/Пример/Пример.ttt"
rm "$home/Пример/собака.wav"
make_dictionary "$home" Мой кот
before=$(tree_sums "$home")
check "a second start runs the program" start XDG_DATA_HOME="$xdg"
check "a second start overwrites, adds and removes nothing" \
    test "$(tree_sums "$home")" = "$before"

# --- what the user deleted comes back, and only that
rm "$home/Top.top" "$home/Nado.wav"
rm -r "$home/Второй"
mkdir "$home/.Второй.part" && echo junk >"$home/.Второй.part/junk" # an interrupted copy
start XDG_DATA_HOME="$xdg"
check "a deleted results log comes back empty" test -f "$home/Top.top" -a ! -s "$home/Top.top"
check "a deleted template comes back" cmp -s "$data/Nado.wav" "$home/Nado.wav"
check "a deleted demo dictionary comes back whole, over an interrupted copy" \
    same_tree "$data/demo/Второй" "$home/Второй"
check "the interrupted copy is gone" test ! -e "$home/.Второй.part"
check "the user's edited demo dictionary is still as the user left it" \
    test "$(tree_sums "$home/Пример")" = "$(printf '%s\n' "$before" | grep ' ./Пример/' | sed 's| ./Пример/| ./|')"

# --- where the home folder is
check "without XDG_DATA_HOME the home folder is ~/.local/share/orfelik" \
    start HOME="$T/user"
check "... and the program runs there" started_in "$T/user/.local/share/orfelik"
check "a relative XDG_DATA_HOME is ignored" start HOME="$T/user2" XDG_DATA_HOME=relative
check "... for ~/.local/share/orfelik" started_in "$T/user2/.local/share/orfelik"
check "... and nothing is made in the current folder" test ! -e relative

# --- found through a symbolic link from another folder
ln -s "$launcher" "$T/elsewhere/orfelik"
check "a symlinked launcher finds the program relative to its real place" \
    env -u XDG_DATA_HOME HOME="$T/user3" "$T/elsewhere/orfelik" >/dev/null

# --- a launcher that cannot prepare the home folder says why on standard error
# and in a window (the program started only to show it), and fails
cmake -DOUTPUT="$T/broken/orfelik" -DPROGRAM="$T/root/libexec/fake" -DDATA="$T/nothing" \
    -P "$ORFELIK_SOURCE_DIR/cmake/Launcher.cmake"
failed_loudly() { # launcher, text, environment...
    local launcher=$1 text=$2
    shift 2
    ! env -u XDG_DATA_HOME -u HOME "$@" "$launcher" >"$T/out" 2>"$T/err" &&
        grep -q "$text" "$T/err" && [ "$(cat "$T/out")" = "failure:$(cat "$T/err")" ]
}
check "without a template: said, shown, and the program does not run" \
    failed_loudly "$T/broken/orfelik" 'the recording template .*Nado.wav is missing' HOME="$T/user4"
check "without HOME or XDG_DATA_HOME: said and shown" \
    failed_loudly "$launcher" 'neither HOME nor XDG_DATA_HOME is set'
echo plain >"$T/file"
check "a data folder that cannot hold the home folder: said and shown" \
    failed_loudly "$launcher" "cannot make the home folder $T/file/orfelik: Not a directory" XDG_DATA_HOME="$T/file" LC_ALL=C

finish
