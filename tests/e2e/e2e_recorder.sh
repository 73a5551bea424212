# The recorder under real X input, with a window manager and the X server's key
# auto-repeat on, while a new dictionary "Звери" gets its terms:
# - Space held on the record button, on a machine with every core busy, records
#   until it is let go: the window never closes while the key is held, and the
#   saved take lasts as long as the key was down;
# - Alt+F4 on the record button starts a take and the window manager closes
#   the window: the capture ends with it, nothing is saved;
# - with the sound server gone, a take says in the window that the microphone
#   recorded nothing, and can still be saved.
source "$(dirname "$0")/lib.sh"
program=$1

HOLD_SECONDS=2.5 # longer than X's repeat delay, so that repeats come
LOADED_TAKES=6

window_hidden() { ! e2e_output_has 'Map State: IsViewable' xwininfo -id "$1"; }
# answer TEXT: types TEXT into the input box and confirms it.
answer() {
    local box
    box=$(e2e_wait_untitled)
    [ -z "$1" ] || e2e_type "$box" "$1"
    e2e_key "$box" Return
    e2e_wait_until 30 "the input box to close" window_hidden "$box"
}
recorder_shown() { [ -n "$(e2e_find_window "Запись")" ]; }
# The sound server's own streams, before the program records anything.
no_capture() { (($(e2e_recording_streams) == idle_streams)); }
seconds_of() { soxi -D "$1"; }

# dark_share WID: the share of dark pixels in the strip under the recorder's
# buttons, where its message goes.
dark_share() {
    local shot="$E2E_TMP/strip-$RANDOM.png"
    import -display "$DISPLAY" -window "$1" "$shot"
    convert "$shot" -crop 300x15+4+90 +repage -colorspace gray -threshold 50% -negate \
        -format '%[fx:mean]' info:
}

e2e_start_x
xset r on
xset q | grep -q 'auto repeat: *on' || e2e_fail "the X server's auto-repeat is off"
# Letters are typed from the Russian layout, which is on the keyboard already.
setxkbmap -layout us,ru
e2e_start_wm
e2e_start_sound

home=$(e2e_home)
dict="$home/Звери"
template=$(seconds_of "$home/Nado.wav")
e2e_run_program "$program" "$home"
main=$(e2e_wait_main 60)
idle_streams=$(e2e_recording_streams)
# The focus starts on the open button; the create button follows it.
e2e_key "$main" Tab space
answer "Звери"

# --- A held key, every core busy ---------------------------------------------------

e2e_load_cpus 120
for ((take = 1; take <= LOADED_TAKES; take++)); do
    term="слово$take"
    answer "$term"
    rec=$(e2e_wait_window "Запись" 30)
    e2e_focus "$rec"
    xdotool keydown space
    held_until=$(awk -v s="$(date +%s.%N)" -v h="$HOLD_SECONDS" 'BEGIN { printf "%.3f", s + h }')
    while awk -v n="$(date +%s.%N)" -v u="$held_until" 'BEGIN { exit !(n < u) }'; do
        recorder_shown || {
            xdotool keyup space
            e2e_fail "take $take: the recorder closed while Space was held"
        }
        sleep 0.05
    done
    xdotool keyup space
    # The release has stopped the take and put the focus on "Сохранить".
    recorder_shown || e2e_fail "take $take: the recorder closed at the release"
    [ ! -e "$dict/$term.wav" ] || e2e_fail "take $take was saved before \"Сохранить\""
    e2e_key "$rec" Return
    e2e_wait_gone "Запись" 30
    e2e_wait_until 10 "$term.wav" test -f "$dict/$term.wav"
    length=$(seconds_of "$dict/$term.wav")
    e2e_log "take $take: ${length}s for ${HOLD_SECONDS}s held"
    # The program may see the press and the release late on a busy machine,
    # but never seconds apart from when they happened.
    awk -v l="$length" -v t="$template" -v h="$HOLD_SECONDS" 'BEGIN { exit !(l > t + h - 0.5) }' ||
        e2e_fail "take $take lasts ${length}s, for ${HOLD_SECONDS}s held"
done
e2e_unload_cpus

# --- Alt+F4 on the record button ---------------------------------------------------

answer "сова"
rec=$(e2e_wait_window "Запись" 30)
xdotool windowactivate --sync "$rec"
xdotool key alt+F4
e2e_wait_gone "Запись" 10
# The term stays without a sound; the next one is asked.
e2e_wait_untitled >/dev/null
e2e_wait_until 5 "the capture to end with the recorder" no_capture
[ ! -e "$dict/сова.wav" ] || e2e_fail "the take was saved when the window manager closed the recorder"
e2e_log "Alt+F4 closed the recorder and ended the capture"

# --- No sound server ----------------------------------------------------------------

answer "лиса"
rec=$(e2e_wait_window "Запись" 30)
e2e_stop_sound
e2e_log "the sound server is gone"
before=$(dark_share "$rec")
awk -v d="$before" 'BEGIN { exit !(d == 0) }' || e2e_fail "the recorder shows a message before any take"
e2e_focus "$rec"
xdotool keydown space
sleep 1
xdotool keyup space
message_shown() { awk -v d="$(dark_share "$rec")" 'BEGIN { exit !(d > 0.02) }'; }
e2e_wait_until 10 "the recorder to say that nothing was recorded" message_shown
e2e_log "screenshot of the message: $(e2e_screenshot silent-take)"
# The window goes on as after any take: "Сохранить" has the focus and saves.
e2e_key "$rec" Return
e2e_wait_gone "Запись" 10
answer ""
e2e_wait_until 10 "the dictionary file" test -f "$dict/Звери.ttt"
terms=$(iconv -f CP1251 -t UTF-8 "$dict/Звери.ttt" | tr -d '\r' | paste -sd ' ')
expected="$(for ((take = 1; take <= LOADED_TAKES; take++)); do printf 'слово%d ' "$take"; done)сова лиса"
[ "$terms" = "$expected" ] || e2e_fail "the dictionary holds \"$terms\""

e2e_key "$main" Escape
e2e_wait_exit "$E2E_PROGRAM_PID" 30 || e2e_fail "the program ended with status $E2E_EXIT_STATUS"
e2e_log "the program ended with status 0"
