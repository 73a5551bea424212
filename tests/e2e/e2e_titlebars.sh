# The buttons of each window's title bar, under a window manager (openbox
# unless E2E_WM names another). What the program asks for is read from the
# Motif hints, the same under every manager: the main window a minimize and a
# close box, no maximize; About, the results window, the input boxes and the
# hard words window a close box alone; the reminder and the result dialog a title bar without
# buttons. What the manager then allows is read from _NET_WM_ALLOWED_ACTIONS:
# no fixed-size window can be maximized, and where the manager offers more
# than was asked it does no harm: a modal window is transient for the main
# window, so minimizing it takes the main window along and both come back
# together, and a minimized About comes back when About is chosen again.
E2E_WM=${E2E_WM:-openbox}
source "$(dirname "$0")/lib.sh"
program=$1

e2e_start_desktop
home=$(e2e_home)
e2e_dictionary "$home" Одно винегрет.wav я

# The Motif hints' bits the checks name.
declare -A function_bit=([minimize]=0x08 [maximize]=0x10 [close]=0x20)
declare -A decoration_bit=([title]=0x08 [menu]=0x10 [minimize]=0x20 [maximize]=0x40)

# asks WID NAME DECORATIONS FUNCTIONS: the window's Motif hints ask for
# exactly the buttons named (among title, menu, minimize, maximize; among
# minimize, maximize, close), or for "none": a title bar without buttons,
# which Qt says by naming the move and resize functions alone.
asks() {
    local wid=$1 name=$2 decorations=$3 functions=$4 hints flags fns decor bit
    hints=$(xprop -id "$wid" _MOTIF_WM_HINTS)
    [[ $hints =~ =\ *(0x[0-9a-f]+),\ *(0x[0-9a-f]+),\ *(0x[0-9a-f]+) ]] ||
        e2e_fail "$name has no Motif hints: $hints"
    flags=${BASH_REMATCH[1]} fns=${BASH_REMATCH[2]} decor=${BASH_REMATCH[3]}
    e2e_log "$name asks: flags $flags, functions $fns, decorations $decor"
    if [ "$functions" = none ]; then
        ((flags == 0x1 && fns == 0x6)) || e2e_fail "$name asks for more than a bare title bar: $hints"
        return 0
    fi
    ((flags & 0x1 && flags & 0x2)) || e2e_fail "$name names no functions or decorations: $hints"
    for bit in "${!function_bit[@]}"; do
        if [[ " $functions " == *" $bit "* ]]; then
            ((fns & function_bit[$bit])) || e2e_fail "$name does not ask to $bit: $hints"
        else
            ((!(fns & function_bit[$bit]))) || e2e_fail "$name asks to $bit: $hints"
        fi
    done
    for bit in "${!decoration_bit[@]}"; do
        if [[ " $decorations " == *" $bit "* ]]; then
            ((decor & decoration_bit[$bit])) || e2e_fail "$name asks for no $bit button: $hints"
        else
            ((!(decor & decoration_bit[$bit]))) || e2e_fail "$name asks for a $bit button: $hints"
        fi
    done
}

allowed() { xprop -id "$1" _NET_WM_ALLOWED_ACTIONS; }
# fixed WID NAME: the manager offers no maximize.
fixed() {
    local actions
    actions=$(allowed "$1")
    [[ $actions != *MAXIMIZE* ]] || e2e_fail "$2 can be maximized under $E2E_WM: $actions"
}
# transient WID NAME: the window is transient for the main window.
transient() {
    e2e_output_has "window id # $(printf '0x%x' "$main")\$" xprop -id "$1" WM_TRANSIENT_FOR ||
        e2e_fail "$2 is not transient for the main window: $(xprop -id "$1" WM_TRANSIENT_FOR)"
}
iconic() { e2e_output_has 'window state: Iconic' xprop -id "$1" WM_STATE; }
normal() { e2e_output_has 'window state: Normal' xprop -id "$1" WM_STATE; }
# harmless_minimize WID NAME: where the manager offers to minimize the modal
# window, doing so takes the main window along, and bringing the main window
# back brings the modal window back too.
harmless_minimize() {
    [[ $(allowed "$1") == *MINIMIZE* ]] || return 0
    xdotool windowminimize "$1"
    e2e_wait_until 10 "$2 to be minimized" iconic "$1"
    e2e_wait_until 10 "the main window to be minimized with $2" iconic "$main"
    xdotool windowactivate "$main" 2>/dev/null || true
    e2e_wait_until 10 "the main window to come back" normal "$main"
    e2e_wait_until 10 "$2 to come back with the main window" normal "$1"
    e2e_log "$2 minimized takes the main window along, and comes back with it"
}
framed() { [ "$(e2e_frame_extents "$1")" != "0 0 0 0" ]; }
about_windows() { xdotool search --onlyvisible --name '^О программе$' 2>/dev/null | wc -l; }
about_windows_are() { (($(about_windows) == $1)); }

e2e_run_program "$program" "$home"
main=$(e2e_wait_main 60)
asks "$main" "the main window" "title menu minimize" "minimize close"

# --- About, minimized and chosen again ------------------------------------------
e2e_key "$main" alt
e2e_key "$main" Left Return
about=$(e2e_wait_window "О программе" 20)
e2e_wait_until 10 "About's frame" framed "$about"
asks "$about" "About" "title menu" "close"
fixed "$about" "About"
xdotool windowminimize "$about"
e2e_wait_until 10 "About to be minimized" iconic "$about"
e2e_key "$main" alt
e2e_key "$main" Left Return
e2e_wait_until 10 "the minimized About to come back" normal "$about"
e2e_wait_until 10 "a second About" about_windows_are 2
e2e_log "a minimized About came back when About was chosen again"
for wid in $(xdotool search --onlyvisible --name '^О программе$'); do
    e2e_key "$wid" Return
done
e2e_wait_gone "О программе" 20

# --- The results window ------------------------------------------------------------
e2e_key "$main" alt
e2e_key "$main" Right Right Down Down Return
top=$(e2e_wait_window "Результаты." 20)
e2e_wait_until 10 "the results window's frame" framed "$top"
asks "$top" "the results window" "title menu" "close"
transient "$top" "the results window"
harmless_minimize "$top" "the results window"
e2e_key "$top" Escape
e2e_wait_gone "Результаты." 20

# --- A dictation: the input box, the reminder, the result dialog ---------------------
e2e_open_dictionary "$main" "$home/Одно/Одно.ttt"
e2e_key "$main" F2
box=$(e2e_wait_window "СЛОВАРЬ" 30)
e2e_wait_until 10 "the input box's frame" framed "$box"
asks "$box" "the input box" "title menu" "close"
fixed "$box" "the input box"
transient "$box" "the input box"
harmless_minimize "$box" "the input box"
e2e_answer "ъъ"
e2e_answer "ъъ"
reminder=$(e2e_wait_window "Запомни!!!" 20)
e2e_wait_until 10 "the reminder's frame" framed "$reminder"
asks "$reminder" "the reminder" "" none
fixed "$reminder" "the reminder"
transient "$reminder" "the reminder"
harmless_minimize "$reminder" "the reminder"
e2e_key "$reminder" Return
e2e_wait_gone "Запомни!!!" 10
e2e_answer "я"
e2e_answer "я"
name=$(e2e_wait_window "Орфелик" 20)
until name=$(e2e_untitled_box "$main"); do sleep 0.1; done
e2e_key "$name" Return
result=$(e2e_wait_window "Результат." 20)
e2e_wait_until 10 "the result dialog's frame" framed "$result"
asks "$result" "the result dialog" "" none
fixed "$result" "the result dialog"
transient "$result" "the result dialog"
harmless_minimize "$result" "the result dialog"
e2e_key "$result" Return
e2e_wait_gone "Результат." 10

# --- The hard words window: Тест → Трудные слова --------------------------------------
e2e_key "$main" alt
e2e_key "$main" Right Right Down Up Return
hard=$(e2e_wait_window "Трудные слова" 20)
e2e_wait_until 10 "the hard words window's frame" framed "$hard"
asks "$hard" "the hard words window" "title menu" "close"
transient "$hard" "the hard words window"
harmless_minimize "$hard" "the hard words window"
e2e_key "$hard" Escape
e2e_wait_gone "Трудные слова" 10

e2e_key "$main" Escape
e2e_wait_exit "$E2E_PROGRAM_PID" 30 || e2e_fail "the program ended with status $E2E_EXIT_STATUS"
e2e_log "every window asks for its buttons under $E2E_WM"
