# Each window's first showing in a fresh program has its outer size and
# place, frame included, also under a window manager that tells a window's
# frame only once it shows (fluxbox). The reminder's first word is a long
# one, whose width the rule sets from the letters alone: 9 letters, 108
# pixels. About, the open dialog, the input box, the reminder and the hard
# words window are centred on the screen;
# the result dialog is 352×122 at 220,130, the results window 400×336 at
# 309,144.
source "$(dirname "$0")/lib.sh"
program=$1

e2e_start_desktop
home=$(e2e_home)
word=винегреты
e2e_dictionary "$home" Длинное винегрет.wav "$word"

# outer_is X Y WIDTH HEIGHT WID: the window's outer geometry ("-" is not
# checked).
outer_is() {
    local x y w h
    read -r x y w h < <(e2e_outer_geometry "$5")
    [ "$1" = - ] || ((x == $1)) || return 1
    [ "$2" = - ] || ((y == $2)) || return 1
    [ "$3" = - ] || ((w == $3)) || return 1
    [ "$4" = - ] || ((h == $4)) || return 1
}
framed() { [ -z "$E2E_WM" ] || [ "$(e2e_frame_extents "$1")" != "0 0 0 0" ]; }
# settles WID NAME CHECK ARGS...: the window, once framed, comes to pass
# CHECK ARGS... within a few seconds.
settles() {
    local wid=$1 name=$2 deadline
    shift 2
    e2e_wait_until 10 "the frame of $name" framed "$wid"
    deadline=$((SECONDS + 5))
    until "$@" "$wid" 2>/dev/null; do
        ((SECONDS < deadline)) ||
            e2e_fail "$name at $(e2e_outer_geometry "$wid") (frame $(e2e_frame_extents "$wid"), work area $(e2e_work_area)) fails $*"
        sleep 0.05
    done
    e2e_log "$name: outer $(e2e_outer_geometry "$wid"), frame $(e2e_frame_extents "$wid")"
}
reminder_is() { outer_is - - 108 - "$1" && e2e_centred "$1"; }

e2e_run_program "$program" "$home"
main=$(e2e_wait_main 60)

e2e_key "$main" alt
e2e_key "$main" Left Return
about=$(e2e_wait_window "О программе" 20)
settles "$about" "About" e2e_centred
e2e_key "$about" Return
e2e_wait_gone "О программе" 20

e2e_key "$main" alt
e2e_key "$main" Right Right Down Down Return
top=$(e2e_wait_window "Результаты." 20)
settles "$top" "the results window" outer_is 309 144 400 336
e2e_key "$top" Escape
e2e_wait_gone "Результаты." 20

open_dialog_centred() { settles "$1" "the open dialog" e2e_centred; }
e2e_open_dictionary "$main" "$home/Длинное/Длинное.ttt" open_dialog_centred
e2e_key "$main" F2
box=$(e2e_wait_window "СЛОВАРЬ" 30)
settles "$box" "the input box" e2e_centred
e2e_answer "ъъ"
e2e_answer "ъъ"
reminder=$(e2e_wait_window "Запомни!!!" 20)
settles "$reminder" "the reminder of $word" reminder_is
e2e_key "$reminder" Return
e2e_wait_gone "Запомни!!!" 10
e2e_answer "$word"
e2e_answer "$word"
until name=$(e2e_untitled_box "$main"); do
    e2e_program_gone && e2e_fail "the program ended before the name prompt"
    sleep 0.1
done
e2e_key "$name" Return
result=$(e2e_wait_window "Результат." 20)
settles "$result" "the result dialog" outer_is 220 130 352 122
e2e_key "$result" Return
e2e_wait_gone "Результат." 10

# Тест → Трудные слова (the wrong tries are on record now): Alt, Right twice
# to "Тест", Down opens it, Up goes round to its last item.
e2e_key "$main" alt
e2e_key "$main" Right Right Down Up Return
hard=$(e2e_wait_window "Трудные слова" 20)
settles "$hard" "the hard words window" e2e_centred
e2e_key "$hard" Escape
e2e_wait_gone "Трудные слова" 10

e2e_key "$main" Escape
e2e_wait_exit "$E2E_PROGRAM_PID" 30 || e2e_fail "the program ended with status $E2E_EXIT_STATUS"
e2e_log "every window has its outer size and place at its first showing"
