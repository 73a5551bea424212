# Wayland: under weston's headless back end the program starts on Qt's
# Wayland platform, opens its main window "Орфелик" (seen in the Wayland
# protocol trace: the toplevel gets its title and a first frame is drawn) and
# keeps running. That compositor has no seat, so nothing can be typed there;
# then weston runs again as a window of the private X server, whose keyboard
# it passes on: a dictionary is opened, F2 plays its word, "0" abandons the
# test and Esc ends the program.
source "$(dirname "$0")/lib.sh"
program=$1

# The trace names an object as interface@id (libwayland 1.21, Debian 12) or
# interface#id (1.23, Debian 13); patterns say $at for either.
at='[@#]'
# trace_count PATTERN: how many lines of the program's protocol trace match.
trace_count() { grep -Eac -- "$1" "$E2E_TMP/program.log" || true; }
trace_above() { (($(trace_count "$1") > $2)); }
# wait_trace PATTERN COUNT WHAT: waits until more than COUNT lines match.
wait_trace() {
    local deadline=$((SECONDS + 60))
    until trace_above "$1" "$2"; do
        e2e_program_gone && e2e_fail "the program ended on Wayland while waiting for $3"
        ((SECONDS < deadline)) || e2e_fail "no $3 on Wayland after 60s"
        sleep 0.1
    done
}

e2e_start_weston || e2e_skip "$E2E_WESTON_FAILURE"
e2e_start_sound
home=$(e2e_home)
# Full stacks for the leak check at exit: one block that Qt's Wayland platform
# leaves is known only by its callers (tests/lsan.supp).
export ASAN_OPTIONS=fast_unwind_on_malloc=0

# Qt 6.4 crashes in a compositor without a seat unless it uses the compose
# input method (real desktops have a seat).
export QT_IM_MODULE=compose WAYLAND_DEBUG=client
e2e_run_program "$program" "$home"

# toplevel_titled: the trace shows the main window's toplevel with its title
# and, after the compositor's configure, a buffer attached to a surface.
toplevel_titled() {
    grep -aq "xdg_toplevel$at[0-9]*\\.set_title(\"Орфелик\")" "$E2E_TMP/program.log" &&
        grep -aq "xdg_toplevel$at[0-9]*\\.configure(" "$E2E_TMP/program.log" &&
        grep -aq "wl_surface$at[0-9]*\\.attach(wl_buffer$at" "$E2E_TMP/program.log"
}
deadline=$((SECONDS + 60))
until toplevel_titled; do
    e2e_program_gone && e2e_fail "the program ended on Wayland before its window showed"
    ((SECONDS < deadline)) || e2e_fail "no window \"Орфелик\" on Wayland after 60s"
    sleep 0.1
done
e2e_log "the main window is shown on Wayland"

# Still running a moment later: the window's first frames did not crash it.
until_time=$((SECONDS + 2))
while ((SECONDS < until_time)); do
    e2e_program_gone && e2e_fail "the program ended on Wayland after its window showed"
    sleep 0.1
done
e2e_stop "$E2E_PROGRAM_PID"
e2e_log "the program ran on Wayland without a seat"

# --- With a seat: weston nested in the private X server ---------------------------

e2e_start_x
e2e_start_weston_on_x
unset QT_IM_MODULE
mkdir "$home/d"
printf 'cat\r\n' >"$home/d/d.ttt"
cp -- "$ORFELIK_SOURCE_DIR/assets/demo/Пример/винегрет.wav" "$home/d/cat.wav"
: >"$E2E_TMP/program.log"
e2e_run_program "$program" "$home"
wait_trace 'set_title\("Орфелик"\)' 0 "main window"
wait_trace "wl_surface$at[0-9]+\\.attach\\(wl_buffer$at" 0 "first frame"

# The open button has the focus: Space opens the dialog, the path typed over
# what it offers, Enter; the dialog's toplevel goes.
# The compositor gives a window the keyboard a moment after it shows: a key
# is pressed again, every two seconds, until the program answers (a stray
# blank in the open dialog's file name field is typed over).
next_press=0
press_until() {
    local key=$1 pattern=$2 count=$3
    trace_above "$pattern" "$count" && return 0
    if ((SECONDS >= next_press)); then
        xdotool key "$key"
        next_press=$((SECONDS + 2))
    fi
    return 1
}
open_dialog_shown() { press_until space 'set_title\("Open"\)' 0; }
# The keyboard has entered a surface since the dialog's title was set: the
# dialog has it, and no typed letter goes astray.
keyboard_in_dialog() {
    awk '/set_title\("Open"\)/ { shown = 1 } shown && /wl_keyboard[@#][0-9]+\.enter\(/ { found = 1 }
         END { exit !found }' "$E2E_TMP/program.log"
}
gone=$(trace_count "xdg_toplevel$at[0-9]+\\.destroy\\(")
e2e_wait_until 30 "the open dialog" open_dialog_shown
e2e_wait_until 30 "the keyboard in the open dialog" keyboard_in_dialog
e2e_wayland_type "$home/d/d.ttt"
xdotool key Return
wait_trace "xdg_toplevel$at[0-9]+\\.destroy\\(" "$gone" "closing of the open dialog"

# F2 plays the word, then asks for it.
e2e_listen "$E2E_TMP/heard.wav"
asked=$(trace_count 'set_title\("СЛОВАРЬ"\)')
# The box comes once the word has been played.
next_press=0
asking_box_shown() { press_until F2 'set_title\("СЛОВАРЬ"\)' "$asked"; }
e2e_wait_until 60 "the asking box" asking_box_shown
e2e_stop_listen
e2e_sound_is_heard "$E2E_TMP/heard.wav" 0.3 || e2e_fail "the word was not heard on Wayland"
e2e_log "the word was played on Wayland"
e2e_wayland_type 0
xdotool key Return
# "0" abandons the test; Esc in the main window, once it has the keyboard
# again, ends the program.
next_press=0
program_ended() {
    e2e_program_gone && return 0
    ((SECONDS < next_press)) || { xdotool key Escape; next_press=$((SECONDS + 2)); }
    return 1
}
e2e_wait_until 30 "the program to end on Esc" program_ended
e2e_wait_exit "$E2E_PROGRAM_PID" 30 || e2e_fail "the program ended on Wayland with status $E2E_EXIT_STATUS"
e2e_log "the program ended on Wayland with status 0"
