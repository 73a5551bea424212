# The sound path end to end, on the private X server and sound server of the
# end-to-end tests, at each template and recording rate:
#   key -> heard      Enter on a selected term until its first sample is heard
#                     on the speakers, while the output is warm (the last sound
#                     ended 0.3 s before) and after 2 s with nothing playing;
#   answer -> heard   Enter in a dictation's input box (an empty answer, which
#                     asks the same word again) until the word is heard, 1.5 s
#                     after the box appeared;
#   press -> first    from the press of the record button to the moment at the
#                     microphone of the take's first sample (negative: captured
#                     from before the press);
#   press: tone lost  how much of a tone that starts at the press is missing
#                     from the start of the take;
#   release -> end    from the release to the moment at the microphone of the
#                     take's last sample (negative: the take ends before the
#                     release).
#   under load        with a process spinning on every core, Enter on the term
#                     PLAYS times (ORFELIK_BENCH_LOAD_PLAYS, 30 by default):
#                     how many plays broke up (silence of more than 1 ms
#                     inside the tone), the longest break, and key -> heard;
#                     the floor is paplay of the same file under the same load.
# Beside each the same chain's floor: paplay of the same file, started where
# the key is pressed, until it is heard (0.3 s after the program played, or
# after 2 s with nothing playing); the tone fed at the press until it is heard
# on the microphone. Figures are medians over ROUNDS, in milliseconds.
#
# bench/e2e_sound.sh PROGRAM SOUND_PROBE [ROUNDS]
# ORFELIK_BENCH_RATES="22050" measures only those rates; ORFELIK_BENCH_KEEP=DIR
# keeps the takes there; ORFELIK_BENCH_LOAD_ONLY=1 runs only the plays under load.
set -euo pipefail
ORFELIK_SOURCE_DIR=${ORFELIK_SOURCE_DIR:-$(cd "$(dirname "$0")/.." && pwd)}
source "$ORFELIK_SOURCE_DIR/tests/e2e/lib.sh"
program=$1
probe=$(realpath -- "$2")
rounds=${3:-5}

REC_BUTTON=(144 44)
SAVE_BUTTON=(92 76)

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR) printf "%.1f", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
heard() { "$probe" heard speakers.monitor "$@"; }
row() { printf '| %-6s | %-24s | %8s | %-34s | %8s |\n' "$rate" "$1" "$2" "$3" "$4"; }

e2e_start_x
e2e_start_sound
# A null sink renders ahead by the latency its clients ask for, up to 2 s when
# none asks, and a stream that starts then waits for that to be played out; a
# hardware sink takes a new stream in at once. A recorder asking for a short
# latency on each sink's monitor keeps them so for the whole run.
e2e_spawn parec --device=speakers.monitor --latency-msec=2 --raw /dev/null
e2e_spawn parec --device=micfeed.monitor --latency-msec=2 --raw /dev/null
# The microphone: a pipe source, which passes on what is written into it as
# it comes; the probe writes it at the clock's pace in 1 ms blocks, as a
# microphone delivers, whereas a null sink's monitor hands over what was fed in
# blocks of the sink's own.
mic="$E2E_TMP/livemic.fifo"
pactl load-module module-pipe-source source_name=livemic file="$mic" format=float32le rate=48000 \
    channels=1 >/dev/null
pactl set-default-source livemic
home=$(e2e_home)
e2e_map_chars "тонзапись"

printf '| %-6s | %-24s | %8s | %-34s | %8s |\n' rate measure ms floor ms
printf '|%s|%s|%s|%s|%s|\n' -------- -------------------------- ---------- ------------------------------------ ----------
# under_load DICT: the plays under full load, for the dictionary DICT (its one
# term a tone), after the table's rows for the rates.
under_load() {
    local dict=$1 plays=${ORFELIK_BENCH_LOAD_PLAYS:-30} i first count longest
    local keyed=() keyBroken=0 keyLongest=0 floor=() floorBroken=0 floorLongest=0
    e2e_run_program "$program" "$home"
    main=$(e2e_wait_window "Орфелик" 60)
    e2e_open_dictionary "$main" "$dict/$(basename "$dict").ttt"
    e2e_key "$main" shift+Tab Down
    sleep 1
    e2e_load_cpus 900
    for ((i = 0; i < plays; i++)); do
        e2e_focus "$main"
        sleep 0.5
        read -r first count longest < <("$probe" gaps speakers.monitor 1.2 xdotool key Return)
        keyed+=("$first")
        ((count == 0)) || keyBroken=$((keyBroken + 1))
        keyLongest=$(awk -v a="$keyLongest" -v b="$longest" 'BEGIN { print (b > a ? b : a) }')
        sleep 0.5
        read -r first count longest < <("$probe" gaps speakers.monitor 1.2 paplay --device=speakers "$dict/тон.wav")
        floor+=("$first")
        ((count == 0)) || floorBroken=$((floorBroken + 1))
        floorLongest=$(awk -v a="$floorLongest" -v b="$longest" 'BEGIN { print (b > a ? b : a) }')
    done
    e2e_unload_cpus
    e2e_key "$main" Escape
    e2e_wait_exit "$E2E_PROGRAM_PID" 30 || e2e_fail "the program ended with status $E2E_EXIT_STATUS"
    row "loaded: plays broken" "$keyBroken/$plays" "paplay under the same load" "$floorBroken/$plays"
    row "loaded: longest break" "$keyLongest" "paplay under the same load" "$floorLongest"
    row "loaded: key -> heard" "$(printf '%s\n' "${keyed[@]}" | median)" "paplay under the same load" "$(printf '%s\n' "${floor[@]}" | median)"
}

for rate in ${ORFELIK_BENCH_RATES:-11025 22050 48000}; do
    dict="$home/Тон$rate"
    mkdir -p "$dict"
    printf 'тон\r\n' | iconv -f UTF-8 -t CP1251 >"$dict/Тон$rate.ttt"
    sox -n -r "$rate" -b 16 -c 1 "$dict/тон.wav" synth 0.4 sine 440 vol 0.5
    sox -n -r "$rate" -b 16 -c 1 "$home/Nado.wav" trim 0 0.2
    if [ -n "${ORFELIK_BENCH_LOAD_ONLY:-}" ]; then
        under_load "$dict"
        continue
    fi

    e2e_run_program "$program" "$home"
    main=$(e2e_wait_window "Орфелик" 60)
    e2e_open_dictionary "$main" "$dict/Тон$rate.ttt"
    e2e_key "$main" shift+Tab Down
    sleep 1

    warm=() cold=() floor=() coldFloor=() answer=() first=() lost=() tail=() fed=()
    for ((i = 0; i < rounds; i++)); do
        e2e_focus "$main"
        sleep 2
        cold+=("$(heard xdotool key Return)")
        sleep 2
        coldFloor+=("$(heard paplay --device=speakers "$dict/тон.wav")")
        sleep 0.7
        warm+=("$(heard xdotool key Return)")
        sleep 0.7
        floor+=("$(heard paplay --device=speakers "$dict/тон.wav")")
    done

    # A dictation of the one word, asked again and again by empty answers.
    e2e_key "$main" F2
    box=$(e2e_wait_window "СЛОВАРЬ" 30)
    for ((i = 0; i < rounds; i++)); do
        e2e_focus "$box"
        sleep 1.5
        answer+=("$(heard xdotool key Return)")
        box=$(e2e_wait_window "СЛОВАРЬ" 30 "$box")
    done
    e2e_type "$box" 0
    e2e_key "$box" Return
    e2e_wait_height "$main" 300 30

    # Takes of the tone, one new term each.
    for ((i = 0; i < rounds; i++)); do
        e2e_key "$main" F3
        box=$(e2e_wait_untitled)
        e2e_type "$box" "запись$i"
        e2e_key "$box" Return
        rec=$(e2e_wait_window "Запись" 30)
        xdotool mousemove --window "$rec" "${REC_BUTTON[@]}"
        read -r toneFloor released < <("$probe" tone "$mic" livemic 1000 \
            xdotool mousedown 1 -- xdotool mouseup 1)
        xdotool mousemove --window "$rec" "${SAVE_BUTTON[@]}" click 1
        e2e_wait_gone "Запись" 30
        e2e_wait_until 10 "the take to be saved" test -f "$dict/запись$i.wav"
        read -r missing lead last < <("$probe" ramp "$dict/запись$i.wav" 0.2)
        [ -z "${ORFELIK_BENCH_KEEP:-}" ] || cp "$dict/запись$i.wav" "$ORFELIK_BENCH_KEEP/$rate-$i.wav"
        # The tone reaches the microphone toneFloor after the press.
        first+=("$(awk -v f="$toneFloor" -v m="$missing" -v l="$lead" 'BEGIN { printf "%.1f", f + m - l }')")
        lost+=("$missing")
        tail+=("$(awk -v f="$toneFloor" -v e="$last" -v r="$released" 'BEGIN { printf "%.1f", f + e - r }')")
        fed+=("$toneFloor")
    done

    e2e_key "$main" Escape
    e2e_wait_exit "$E2E_PROGRAM_PID" 30 || e2e_fail "the program ended with status $E2E_EXIT_STATUS"

    paplay_floor=$(printf '%s\n' "${floor[@]}" | median)
    tone_floor=$(printf '%s\n' "${fed[@]}" | median)
    row "key -> heard (warm)" "$(printf '%s\n' "${warm[@]}" | median)" "paplay of the file -> heard" "$paplay_floor"
    row "key -> heard (idle)" "$(printf '%s\n' "${cold[@]}" | median)" "paplay, nothing else playing" "$(printf '%s\n' "${coldFloor[@]}" | median)"
    row "answer -> word heard" "$(printf '%s\n' "${answer[@]}" | median)" "paplay of the file -> heard" "$paplay_floor"
    row "press -> first captured" "$(printf '%s\n' "${first[@]}" | median)" "tone fed at the press -> heard" "$tone_floor"
    row "press: tone lost" "$(printf '%s\n' "${lost[@]}" | median)" "(none)" "0.0"
    row "release -> capture ends" "$(printf '%s\n' "${tail[@]}" | median)" "tone fed at the press -> heard" "$tone_floor"
    under_load "$dict"
done
