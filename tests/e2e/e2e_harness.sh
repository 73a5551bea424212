# Checks the test harness itself, so that the program's tests can trust it:
# the X server answers, a tone played into the speakers is heard on their
# monitor, speech sent to the microphone feed comes out of the microphone,
# and silence is not taken for sound.
source "$(dirname "$0")/lib.sh"

e2e_start_x
e2e_output_has 'dimensions: +1024x768 pixels' xdpyinfo || e2e_fail "the screen is not 1024x768"

# A wait for a window that timed out leaves an empty id: whatever is then
# asked of it stops the test at once, also from within $(...) and where its
# output is hidden, and never waits for a mouse click. Each case runs in a
# test shell of its own on this X server.
lib="$(dirname "$0")/lib.sh"
while IFS= read -r call; do
    [ -n "$call" ] || continue
    status=0
    output=$(TMPDIR=$E2E_TMP timeout $((10 * E2E_SLOWDOWN)) \
        bash -c 'source "$1"; export DISPLAY=$2; eval "$3"; echo "went on"' \
        empty-id "$lib" "$DISPLAY" "$call" 2>&1) || status=$?
    ((status != 0 && status != 124)) && [[ $output != *"went on"* ]] ||
        e2e_fail "with an empty window id, \"$call\" gave status $status: $output"
done <<'CALLS'
height=$(e2e_window_height "")
read -r width height < <(e2e_client_size "")
e2e_client_size "" >/dev/null
e2e_output_has 'Map State: IsViewable' xwininfo -id ""
e2e_wait_until 5 "a window" e2e_output_has 'window state' xprop -id "" WM_STATE
e2e_key "" Return
xdotool windowsize "" 100 100
CALLS
e2e_log "an empty window id stops a test at once"

e2e_start_sound
e2e_output_has '\<speakers\>' pactl list short sinks || e2e_fail "no sink speakers"
e2e_output_has '\<micfeed\>' pactl list short sinks || e2e_fail "no sink micfeed"
e2e_output_has '\<microphone\>' pactl list short sources || e2e_fail "no source microphone"

# A one-second tone played into the speakers is heard on their monitor.
sox -n -r 44100 -c 2 -b 16 "$E2E_TMP/tone.wav" synth 1 sine 440 vol 0.5
e2e_listen "$E2E_TMP/heard-tone.wav"
e2e_play "$E2E_TMP/tone.wav"
e2e_stop_listen
e2e_sound_is_heard "$E2E_TMP/heard-tone.wav" 0.8 || e2e_fail "the tone was not heard on speakers.monitor"

# Nothing played: the monitor records silence, which is not sound.
e2e_listen "$E2E_TMP/heard-nothing.wav"
e2e_wait_until 10 "some silence to be recorded" e2e_file_larger "$E2E_TMP/heard-nothing.wav" 88200
e2e_stop_listen
! e2e_sound_is_heard "$E2E_TMP/heard-nothing.wav" 0.1 || e2e_fail "silence was taken for sound"

# Speech sent to the microphone feed comes out of the microphone.
e2e_listen "$E2E_TMP/heard-speech.wav" microphone
e2e_speak "кошка собака"
e2e_stop_listen
e2e_sound_is_heard "$E2E_TMP/heard-speech.wav" 0.5 || e2e_fail "speech did not reach the microphone"

e2e_log "harness works"
