# Every window as a desktop user sees it: under the window manager openbox and
# in the Russian locale, each window of the program is opened and its outer
# size, frame included, read back from the window system. The fixed-size
# windows offer no maximize; the main window, maximized by a double click on
# its title, still collapses and expands to its heights and gets its width
# back; no window extends past the screen.
E2E_WM=${E2E_WM:-openbox}
E2E_LANG=${E2E_LANG:-ru_RU.UTF-8}
source "$(dirname "$0")/lib.sh"
program=$1

locale -a 2>/dev/null | grep -qix "${E2E_LANG/UTF-8/utf8}" ||
    e2e_fail "the locale $E2E_LANG is missing (scripts/deps --test generates it)"

e2e_start_desktop

home=$(e2e_home)
e2e_dictionary "$home" Короткое винегрет.wav я
e2e_dictionary "$home" Длинное винегрет.wav упражнение

# outer_is WID NAME WIDTH HEIGHT: the window's outer size is WIDTH×HEIGHT (a
# "-" is not checked) and it lies inside the screen.
outer_is() {
    local wid=$1 name=$2 want_w=$3 want_h=$4 x y w h
    read -r x y w h < <(e2e_outer_geometry "$wid")
    e2e_log "$name: outer ${w}x${h} at $x,$y, frame $(e2e_frame_extents "$wid")"
    [ "$want_w" = - ] || ((w == want_w)) || e2e_fail "$name is ${w}px wide outside, not ${want_w}px"
    [ "$want_h" = - ] || ((h == want_h)) || e2e_fail "$name is ${h}px tall outside, not ${want_h}px"
    ((x >= 0 && y >= 0 && x + w <= 1024 && y + h <= 768)) ||
        e2e_fail "$name at $x,$y ${w}x${h} extends past the 1024x768 screen"
}
# centred WID NAME [SLACK]: the window's outer rectangle is in the middle of
# the screen, its sides' distances to the screen's edges differing by at most
# SLACK pixels (1 by default: an odd difference leaves one more on one side).
centred() {
    local x y w h slack=${3:-1}
    read -r x y w h < <(e2e_outer_geometry "$1")
    local dx=$((x - (1024 - w - x))) dy=$((y - (768 - h - y)))
    ((dx >= -slack && dx <= slack && dy >= -slack && dy <= slack)) ||
        e2e_fail "$2 at $x,$y ${w}x${h} is not centred on the screen"
}
client_is() {
    local w h
    read -r w h < <(e2e_client_size "$1")
    [ "$3" = - ] || ((w == $3)) || e2e_fail "$2 has a client area ${w}px wide, not $3px"
    [ "$4" = - ] || ((h == $4)) || e2e_fail "$2 has a client area ${h}px tall, not $4px"
}
# fixed WID NAME: the window manager offers neither maximize nor resize (the
# window's minimum and maximum sizes are equal).
fixed() {
    local actions
    actions=$(xprop -id "$1" _NET_WM_ALLOWED_ACTIONS)
    [[ $actions != *MAXIMIZE* ]] || e2e_fail "$2 can be maximized: $actions"
    [[ $actions != *_NET_WM_ACTION_RESIZE* ]] || e2e_fail "$2 can be resized: $actions"
}
# The frame arrives a moment after the window: wait until it is there.
framed() { [ "$(e2e_frame_extents "$1")" != "0 0 0 0" ]; }
wait_framed() { e2e_wait_until 10 "the frame of $2" framed "$1"; }

# The name prompt: at that moment the one window of the program besides the
# main window (whether it is untitled or carries the program's name).
untitled_window() {
    local wid
    for wid in $(xdotool search --onlyvisible --class '^orfelik$' 2>/dev/null); do
        [ "$wid" != "$main" ] && [ -n "$(xprop -id "$wid" WM_NAME 2>/dev/null)" ] && echo "$wid" && return 0
    done
    return 1
}
sleep_until_untitled() {
    e2e_wait_until 20 "the name prompt" untitled_window
    e2e_focus "$(untitled_window)"
}

e2e_run_program "$program" "$home"
main=$(e2e_wait_main 60)
wait_framed "$main" "the main window"
# Collapsed at start: the toolbar and the menu bar, client width 342.
client_is "$main" "the main window" 342 -
read -r _ _ top _ < <(e2e_frame_extents "$main")
((top > 0)) || e2e_fail "the main window has no title bar"

# --- About ---------------------------------------------------------------------
e2e_key "$main" alt
e2e_key "$main" Left Return
about=$(e2e_wait_window "О программе" 20)
wait_framed "$about" "About"
client_is "$about" "About" 372 233
outer_is "$about" "About" - -
centred "$about" "About"
fixed "$about" "About"
e2e_key "$about" Return
e2e_wait_gone "О программе" 20

# --- The results window ----------------------------------------------------------
e2e_key "$main" alt
e2e_key "$main" Right Right Down Down Return
top=$(e2e_wait_window "Результаты." 20)
wait_framed "$top" "the results window"
outer_is "$top" "the results window" 400 336
e2e_key "$top" Escape
e2e_wait_gone "Результаты." 20

# --- A dictation with reminders: one letter, then ten -----------------------------

# button_left WID: the left edge of the reminder's button, read from the
# window's pixels: the first column, across the middle of the button (client
# y 52), that differs from the window's background.
button_left() {
    local shot="$E2E_TMP/reminder.png" row
    import -window "$1" "$shot" 2>/dev/null || return 1
    row=$(convert "$shot" -crop "x1+0+52" +repage -depth 8 txt:-) || return 1
    awk -F'[ :,]+' 'NR == 2 { bg = $0; sub(/^[^ ]+ /, "", bg) }
        NR > 1 { c = $0; sub(/^[^ ]+ /, "", c); if (c != bg) { print $1; exit } }' <<<"$row"
}

# dictation DICTIONARY WORD WIDTH BUTTON: two reminders of WORD, each WIDTH
# wide outside and 78 tall inside with the button's left edge at BUTTON; then
# the right answers and the result dialog.
dictation() {
    local path=$1 word=$2 width=$3 button=$4 showing box reminder result left
    e2e_open_dictionary "$main" "$path"
    e2e_key "$main" F2
    e2e_wait_height "$main" "$(e2e_collapsed_height)" 10
    box=$(e2e_wait_window "СЛОВАРЬ" 30)
    wait_framed "$box" "the input box"
    outer_is "$box" "the input box" - -
    centred "$box" "the input box"
    fixed "$box" "the input box"
    # The first wrong answer only beeps, the second and third show the reminder.
    e2e_answer "ъъ"
    for showing in 1 2; do
        e2e_answer "ъъ"
        reminder=$(e2e_wait_window "Запомни!!!" 20)
        wait_framed "$reminder" "the reminder"
        outer_is "$reminder" "the reminder of $word (showing $showing)" "$width" -
        client_is "$reminder" "the reminder of $word (showing $showing)" - 78
        left=$(button_left "$reminder")
        e2e_log "the reminder's button is at $left"
        [ "$left" = "$button" ] || e2e_fail "the reminder's button is at ${left:-?}, not $button"
        fixed "$reminder" "the reminder"
        # Centred at its first showing; later ones keep its left edge.
        [ "$word" != я ] || [ "$showing" != 1 ] || centred "$reminder" "the reminder"
        e2e_key "$reminder" Return
        e2e_wait_gone "Запомни!!!" 10
    done
    # Right after wrong tries, asked again, right again: done.
    e2e_answer "$word"
    e2e_answer "$word"
    # The name prompt has the focus; Enter takes the default name.
    sleep_until_untitled
    xdotool key --clearmodifiers Return
    result=$(e2e_wait_window "Результат." 20)
    wait_framed "$result" "the result dialog"
    outer_is "$result" "the result dialog" 352 122
    fixed "$result" "the result dialog"
    e2e_key "$result" Return
    e2e_wait_gone "Результат." 10
}
dictation "$home/Короткое/Короткое.ttt" я 95 10
dictation "$home/Длинное/Длинное.ttt" упражнение 120 22
e2e_log "reminders and result dialogs have their outer sizes"

# --- The main window, maximized by the user --------------------------------------
e2e_wait_height "$main" "$(e2e_collapsed_height)" 10
read -r x y w _ < <(e2e_outer_geometry "$main")
xdotool mousemove $((x + w / 2)) $((y + top / 2)) click --repeat 2 --delay 80 1
e2e_wait_until 10 "the main window to be maximized" \
    e2e_output_has '_NET_WM_STATE_MAXIMIZED' xprop -id "$main" _NET_WM_STATE
e2e_log "the main window is maximized"
e2e_open_dictionary "$main" "$home/Короткое/Короткое.ttt"
outer_is "$main" "the expanded main window" - 300
client_is "$main" "the expanded main window" 342 -
e2e_key "$main" alt
e2e_key "$main" Down Down Return
e2e_wait_height "$main" "$(e2e_collapsed_height)" 10
client_is "$main" "the collapsed main window" 342 -
e2e_log "the maximized main window still collapses and expands"

# --- A message box: the word's sound is missing --------------------------------
rm -- "$home/Короткое/я.wav"
e2e_open_dictionary "$main" "$home/Короткое/Короткое.ttt"
e2e_key "$main" F2
warning=$(e2e_wait_window "Warning" 30)
wait_framed "$warning" "the warning"
outer_is "$warning" "the warning" - -
# Qt's message box settles its size as it shows, after it was centred.
centred "$warning" "the warning" 6
fixed "$warning" "the warning"
e2e_key "$warning" Return
e2e_wait_gone "Warning" 10
# The word counts as answered: the name, then the result.
sleep_until_untitled
xdotool key --clearmodifiers Return
result=$(e2e_wait_window "Результат." 20)
outer_is "$result" "the result dialog" 352 122
e2e_key "$result" Return
e2e_wait_gone "Результат." 10

e2e_key "$main" Escape
e2e_wait_exit "$E2E_PROGRAM_PID" 30 || e2e_fail "the program ended with status $E2E_EXIT_STATUS"
e2e_log "the program ended with status 0"
