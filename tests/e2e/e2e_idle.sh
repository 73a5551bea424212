# Idle means idle: a few seconds after a term has been played the program has
# no stream left on the sound server and uses no processor time while it waits.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/hearing.sh"
program=$1

demo="${ORFELIK_SOURCE_DIR:?ORFELIK_SOURCE_DIR must name the source tree}/assets/demo/Пример"
[ -f "$demo/Пример.ttt" ] || e2e_fail "no demo dictionary in $demo"

e2e_start_x
e2e_start_sound

home=$(e2e_home)
cp -r "$demo" "$home/Пример"
first=$(iconv -f CP1251 -t UTF-8 "$home/Пример/Пример.ttt" | tr -d '\r' | head -n 1)
least=$(times "$(sound_length "$home/Пример/$first.wav")" 0.7)

# program_streams: how many playback streams of the program the server has.
program_streams() {
    pactl list sink-inputs | grep -c "application.process.id = \"$E2E_PROGRAM_PID\"" || true
}
no_program_stream() { (($(program_streams) == 0)); }
# cpu_ticks: the user and system time the program has used, in clock ticks.
cpu_ticks() {
    local stat fields
    stat=$(cat "/proc/$E2E_PROGRAM_PID/stat")
    read -ra fields <<<"${stat##*) }"
    # Counted after the name in parentheses: the state first, utime 12th, stime 13th.
    echo $((fields[11] + fields[12]))
}

e2e_run_program "$program" "$home"
main=$(e2e_wait_main 60)
e2e_open_dictionary "$main" "$home/Пример/Пример.ttt"
e2e_key "$main" shift+Tab

e2e_listen "$E2E_TMP/heard.wav"
e2e_key "$main" Down
e2e_wait_until 20 "\"$first\" to be played" played_until "$E2E_TMP/heard.wav" "$least"
e2e_stop_listen
e2e_log "\"$first\" was played"

# The stream goes within a second or two of the end.
e2e_wait_until 5 "the program's playback stream to be released" no_program_stream
e2e_log "no playback stream of the program is left"

# Nothing plays or records: over a few seconds the program uses no time at all.
# (The pause is the span measured, not a wait for something to happen.)
before=$(cpu_ticks)
sleep 4
after=$(cpu_ticks)
no_program_stream || e2e_fail "the program opened a playback stream while idle"
((after == before)) || e2e_fail "the idle program used $((after - before)) clock ticks in 4 s"
e2e_log "idle for 4 s: $before clock ticks before, $after after"

# Playing again after the release still works.
e2e_listen "$E2E_TMP/again.wav"
e2e_key "$main" Return
e2e_wait_until 20 "\"$first\" to be played again" played_until "$E2E_TMP/again.wav" "$least"
e2e_stop_listen
e2e_wait_until 5 "the program's playback stream to be released again" no_program_stream

e2e_key "$main" Escape
e2e_wait_exit "$E2E_PROGRAM_PID" 30 || e2e_fail "the program ended with status $E2E_EXIT_STATUS"
