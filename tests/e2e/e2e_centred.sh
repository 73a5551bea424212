# The windows centred on the screen stay centred through a session, as outer
# windows, frame included: two dictations in one session, each with an input
# box, a reminder and the learner's name box; a warning and an error box; the
# About window. The reminder is centred at its first showing and comes back
# to where it was at each later one: in the second dictation it is centred
# still.
# Centred is against the work area (fluxbox keeps a toolbar at the bottom),
# to the pixel (an odd difference leaves one more on one side).
source "$(dirname "$0")/lib.sh"
program=$1

e2e_start_desktop
home=$(e2e_home)
e2e_dictionary "$home" Одно винегрет.wav я
# A word without its recording: the dictation warns, in two lines.
e2e_dictionary "$home" Немое - "длинноедлинноедлинноедлинноедлинноедлинноедлинноеслово"

# work_area: "X Y WIDTH HEIGHT" of the manager's work area, else the screen.
work_area() {
    local area
    area=$(xprop -root _NET_WORKAREA 2>/dev/null |
        sed -n 's/.*= *\([0-9]*\), *\([0-9]*\), *\([0-9]*\), *\([0-9]*\).*/\1 \2 \3 \4/p')
    echo "${area:-0 0 1024 768}"
}
centred_now() {
    local x y w h ax ay aw ah dx dy
    read -r x y w h < <(e2e_outer_geometry "$1")
    read -r ax ay aw ah < <(work_area)
    dx=$((x - ax - (ax + aw - w - x))) dy=$((y - ay - (ay + ah - h - y)))
    ((dx >= -1 && dx <= 1 && dy >= -1 && dy <= 1))
}
framed() { [ -z "$E2E_WM" ] || e2e_framed "$1"; }
# centred WID NAME: once framed, the window comes to be centred within a few
# seconds (a frame told only once the window shows moves it once more).
centred() {
    local deadline
    e2e_wait_until 10 "the frame of $2" framed "$1"
    deadline=$((SECONDS + 5 * E2E_SLOWDOWN))
    until centred_now "$1"; do
        ((SECONDS < deadline)) ||
            e2e_fail "$2 at $(e2e_outer_geometry "$1") (frame $(e2e_frame_extents "$1"), work area $(work_area)) is not centred"
        sleep 0.05
    done
    e2e_log "$2: centred at $(e2e_outer_geometry "$1")"
}

# dictation N: a dictation of "Одно": a wrong answer, a second one and the
# reminder, the word right twice, the name, the result.
dictation() {
    local n=$1 box reminder name result
    e2e_open_dictionary "$main" "$home/Одно/Одно.ttt"
    e2e_key "$main" F2
    box=$(e2e_wait_window "СЛОВАРЬ" 30)
    centred "$box" "the input box of dictation $n"
    e2e_answer "ъъ"
    e2e_answer "ъъ"
    reminder=$(e2e_wait_window "Запомни!!!" 20)
    centred "$reminder" "the reminder of dictation $n"
    e2e_key "$reminder" Return
    e2e_wait_gone "Запомни!!!" 10
    e2e_answer я
    e2e_answer я
    until name=$(e2e_untitled_box "$main"); do
        e2e_program_gone && e2e_fail "the program ended before the name box"
        sleep 0.1
    done
    centred "$name" "the name box of dictation $n"
    e2e_key "$name" Return
    result=$(e2e_wait_window "Результат." 20)
    e2e_key "$result" Return
    e2e_wait_gone "Результат." 10
}

e2e_run_program "$program" "$home"
main=$(e2e_wait_main 60)
dictation 1
dictation 2

# The warning of a word that cannot be heard; the dictation then goes on to
# the name box.
e2e_open_dictionary "$main" "$home/Немое/Немое.ttt"
e2e_key "$main" F2
warning=$(e2e_wait_window "Warning" 30)
centred "$warning" "the warning"
e2e_key "$warning" Return
e2e_wait_gone "Warning" 10
until name=$(e2e_untitled_box "$main"); do
    e2e_program_gone && e2e_fail "the program ended before the name box"
    sleep 0.1
done
e2e_key "$name" Return
result=$(e2e_wait_window "Результат." 20)
e2e_key "$result" Return
e2e_wait_gone "Результат." 10

# The error box of a dictionary that cannot be opened.
e2e_key "$main" space
dialog=$(e2e_wait_window "Open" 30)
e2e_key "$dialog" ctrl+a
e2e_type "$dialog" "$home/Нет/Нет.ttt"
e2e_key "$dialog" Return
error=$(e2e_wait_window "Orfelik" 30)
centred "$error" "the error box"
e2e_key "$error" Return
e2e_wait_gone "Orfelik" 10

e2e_key "$main" alt
e2e_key "$main" Left Return
about=$(e2e_wait_window "О программе" 20)
centred "$about" "About"
e2e_key "$about" Return
e2e_wait_gone "О программе" 20

e2e_key "$main" Escape
e2e_wait_exit "$E2E_PROGRAM_PID" 30 || e2e_fail "the program ended with status $E2E_EXIT_STATUS"
e2e_log "every centred window was centred, the reminder in both dictations"
