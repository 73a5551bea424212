# The last output going away while the program runs neither crashes nor
# freezes it: the sinks are unloaded while a term plays, and again between two
# plays of a dictation; the program goes on, says once per command that the
# sound cannot be heard, and plays again as before once an output is back.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/hearing.sh"
program=$1

TERM_IN_LIST=(30 60) # the first term in the main window's list

e2e_start_desktop

home=$(e2e_home)
e2e_dictionary "$home" Слово - кошка
ttt="$home/Слово/Слово.ttt"
# Long enough for the output to go while it plays.
sox -n -r 22050 -b 16 -c 1 "$home/Слово/кошка.wav" synth 3 sine 440 vol 0.5

alive() { ! e2e_program_gone || e2e_fail "the program ended $1"; }
playing_streams() { pactl list short sink-inputs | wc -l; }
program_playing() { (($(playing_streams) > base_streams)); }

# bring_output_back: the speakers again, as when headphones are plugged back in.
bring_output_back() {
    e2e_unload module-pipe-source
    pactl load-module module-null-sink sink_name=speakers sink_properties=device.description=speakers >/dev/null
    pactl set-default-sink speakers
    pactl load-module module-null-sink sink_name=micfeed sink_properties=device.description=micfeed >/dev/null
    pactl load-module module-remap-source source_name=microphone master=micfeed.monitor \
        source_properties=device.description=microphone >/dev/null
    pactl set-default-source microphone
    e2e_wait_until 10 "the speakers to be the default output" \
        e2e_output_has '^Default Sink: speakers$' pactl info
    # Keeps the null sink taking a new stream at once, as the harness does.
    e2e_spawn parec --device=speakers.monitor --latency-msec=10 --raw /dev/null
}

e2e_run_program "$program" "$home"
main=$(e2e_wait_main 60)
e2e_open_dictionary "$main" "$ttt"
e2e_key "$main" shift+Tab
base_streams=$(playing_streams)

# --- The output goes while a term plays ---------------------------------------

e2e_key "$main" Down
e2e_wait_until 10 "the term to start playing" program_playing
sleep 0.5
e2e_drop_output
sleep 0.5
alive "when the output went during a play"
e2e_log "the program outlived its output going during a play"

# Enter plays the term again while its 3 s are not over, on the output still
# open (PipeWire has moved its stream to its stand-in for none, PulseAudio
# has ended it): it is told once that it cannot be heard, and nothing hangs.
e2e_key "$main" Return
warning=$(e2e_wait_window "Warning" 30)
e2e_key "$warning" Return
e2e_wait_gone "Warning" 10
alive "after the warning"
e2e_log "a play without the output says so"

bring_output_back
e2e_listen "$E2E_TMP/heard-back.wav"
e2e_key "$main" Return
e2e_wait_until 20 "the term to be heard again" played_until "$E2E_TMP/heard-back.wav" 2
e2e_stop_listen
[ -z "$(e2e_find_window "Warning")" ] || e2e_fail "a warning came with the output back"
e2e_sound_is_heard "$E2E_TMP/heard-back.wav" 2 || e2e_fail "the term is not heard once the output is back"
e2e_log "the term is heard again once the output is back"

# --- The output goes between two plays of a dictation -------------------------

e2e_key "$main" F2
box=$(e2e_wait_window "СЛОВАРЬ" 30)
e2e_drop_output
alive "when the output went during a dictation"
# An empty answer asks the same word again: it cannot be heard, said once.
e2e_key "$box" Return
warning=$(e2e_wait_window "Warning" 30)
e2e_key "$warning" Return
e2e_unheard_said_once "the output gone in a dictation" "$main" "$box"
alive "at the dictation's end"

bring_output_back
e2e_listen "$E2E_TMP/heard-after-dictation.wav"
# A click on the term plays it, wherever the focus is after the dictation.
xdotool mousemove --window "$main" "${TERM_IN_LIST[@]}" click 1
e2e_wait_until 20 "the term to be heard after the dictation" \
    played_until "$E2E_TMP/heard-after-dictation.wav" 2
e2e_stop_listen
e2e_sound_is_heard "$E2E_TMP/heard-after-dictation.wav" 2 ||
    e2e_fail "the term is not heard once the output is back after the dictation"

e2e_key "$main" Escape
e2e_wait_exit "$E2E_PROGRAM_PID" 30 || e2e_fail "the program ended with status $E2E_EXIT_STATUS"
