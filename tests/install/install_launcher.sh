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

# The fake program: prints its folder and arguments, one a line.
mkdir -p "$T/root/libexec" "$T/root/bin" "$T/elsewhere"
printf '#!/bin/sh\npwd\nfor a in "$@"; do echo "arg:$a"; done\n' >"$T/root/libexec/fake"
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
printf 'свой\r\n' | iconv -t CP1251 >"$home/Пример/Пример.ttt"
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

# --- a broken installation fails loudly and starts nothing
cmake -DOUTPUT="$T/broken/orfelik" -DPROGRAM="$T/root/libexec/fake" -DDATA="$T/nothing" \
    -P "$ORFELIK_SOURCE_DIR/cmake/Launcher.cmake"
failed_loudly() {
    ! env -u XDG_DATA_HOME HOME="$T/user4" "$T/broken/orfelik" >"$T/out" 2>"$T/err" &&
        [ ! -s "$T/out" ] && grep -q 'Nado.wav is missing' "$T/err"
}
check "without a template the launcher says so and does not start the program" failed_loudly

finish
