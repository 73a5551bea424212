# Without an output the program neither crashes nor plays into nothing: on a
# sound server that has a microphone and no output, on one whose only output
# is its stand-in for none, and with no sound server at all, a term played from the list says once that it cannot be heard and
# stays in the dictionary, and a dictation says so once, at its first word,
# and then asks as usual.
source "$(dirname "$0")/lib.sh"
program=$1

e2e_start_desktop

home=$(e2e_home)
e2e_dictionary "$home" Слово собака.wav кошка
ttt="$home/Слово/Слово.ttt"
original_ttt=$(e2e_bytes "$ttt")

# unheard_once WHERE: the program says once that nothing can be heard, for a
# term played from the list and in a dictation, and keeps the term.
unheard_once() {
    e2e_run_program "$program" "$home"
    local main warning
    main=$(e2e_wait_main 60)
    e2e_open_dictionary "$main" "$ttt"
    e2e_key "$main" shift+Tab

    e2e_key "$main" Down
    warning=$(e2e_wait_window "Warning" 30)
    e2e_log "$1: playing from the list says the sound is not heard"
    e2e_key "$warning" Return
    e2e_wait_gone "Warning" 10
    [ "$(e2e_bytes "$ttt")" = "$original_ttt" ] ||
        e2e_fail "$1: the term left the dictionary"

    e2e_key "$main" F2
    warning=$(e2e_wait_window "Warning" 30)
    e2e_key "$warning" Return
    e2e_unheard_said_once "$1" "$main"

    e2e_key "$main" Escape
    e2e_wait_exit "$E2E_PROGRAM_PID" 30 || e2e_fail "$1: the program ended with status $E2E_EXIT_STATUS"
}

e2e_drop_output
unheard_once "a microphone and no output"

# A PulseAudio desktop without a sound card plays into a stand-in for an
# output, as pipewire-pulse does above.
if ! e2e_output_has '^Default Sink: auto_null$' pactl info; then
    pactl load-module module-always-sink >/dev/null
    e2e_wait_until 10 "the stand-in output" e2e_output_has '^Default Sink: auto_null$' pactl info
    unheard_once "only the stand-in for an output"
fi

# With no server SDL looks for sound wherever it can, as on a desktop.
e2e_stop_sound
unset SDL_AUDIODRIVER
unheard_once "no sound server"
