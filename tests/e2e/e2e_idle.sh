# Idle means idle: a few seconds after a term has been played the program has
# no stream left on the sound server and uses no processor time while it waits;
# so too while a dictation's input box waits for the answer.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/hearing.sh"
program=$1

demo=$(e2e_demo)

e2e_start_desktop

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
# cpu_use: the time all the program's threads have run, in nanoseconds, and
# how many times they were given the processor, summed over the threads.
cpu_use() { cat /proc/"$E2E_PROGRAM_PID"/task/*/schedstat | awk '{ ns += $1; runs += $3 } END { print ns, runs }'; }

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

# A dictation: while its input box waits for the answer, the word has been
# heard and the program holds no stream and uses no time either.
# The box comes up as the word ends; the stream goes a moment later, not
# with the dictation.
e2e_listen "$E2E_TMP/dictation.wav"
e2e_key "$main" F2
box=$(e2e_wait_window "СЛОВАРЬ" 30)
shown=$EPOCHREALTIME
until no_program_stream; do
    waited=$(awk -v a="$shown" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.2f", b - a }')
    between "$waited" 0 0.6 || e2e_fail "the playback stream is still there ${waited}s after the answer was asked for"
    sleep 0.02
done
e2e_log "the stream went $(awk -v a="$shown" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.2f", b - a }')s after the answer was asked for"
e2e_wait_until 20 "the dictation's word to be played" played_until "$E2E_TMP/dictation.wav" "$least"
e2e_stop_listen
read -r ns_before runs_before < <(cpu_use)
sleep 4
read -r ns_after runs_after < <(cpu_use)
no_program_stream || e2e_fail "the program opened a playback stream while the answer was awaited"
# The box's caret blinks: a repaint twice a second, 24 to 32 wake-ups and 5 to
# 7 ms over the 4 s in the sanitizer build, even with every core busy, which
# clock ticks, sampled, count as 0, 1 or 2; so the threads' own accounts are
# read. A timer polling ten times a second makes it about 60.
used_ms=$(((ns_after - ns_before) / 1000000)) woken=$((runs_after - runs_before))
((woken < 48)) || e2e_fail "the program woke $woken times in 4 s while the answer was awaited"
((used_ms < 40)) || e2e_fail "the program used ${used_ms} ms in 4 s while the answer was awaited"
e2e_log "awaiting the answer for 4 s: woken $woken times, ${used_ms} ms used"
e2e_type "$box" 0
e2e_key "$box" Return
e2e_wait_height "$main" 300 30

e2e_key "$main" Escape
e2e_wait_exit "$E2E_PROGRAM_PID" 30 || e2e_fail "the program ended with status $E2E_EXIT_STATUS"
