# Measuring what the speakers played, for the end-to-end tests that source it
# after lib.sh: how much sound a recording holds, and whether a playback is
# over, also while the recording is still being written.

# sound_length FILE: seconds of sound in FILE with every pause longer than
# 0.2 s taken out, i.e. the sound itself, however often it was played. Reads a
# recording that is still being written (its header does not know its length).
sound_length() {
    local copy="$E2E_TMP/measure.wav" stats
    cp -- "$1" "$copy"
    stats=$(sox --ignore-length "$copy" -n silence 1 0.01 0.5% -1 0.2 0.5% stat 2>&1) || return 1
    awk '/^Length \(seconds\):/ {print $3}' <<<"$stats"
}

# trailing_silence FILE: seconds of silence at the end of FILE (still being written).
trailing_silence() {
    local copy="$E2E_TMP/measure-tail.wav" all sound
    cp -- "$1" "$copy"
    all=$(sox --ignore-length "$copy" -n stat 2>&1 | awk '/^Length \(seconds\):/ {print $3}')
    sound=$(sox --ignore-length "$copy" -n reverse silence 1 0.01 0.5% stat 2>&1 |
        awk '/^Length \(seconds\):/ {print $3}')
    awk -v a="${all:-0}" -v s="${sound:-0}" 'BEGIN { printf "%.3f\n", a - s }'
}

# played_until FILE SECONDS: FILE holds at least SECONDS of sound and the sound
# has stopped (0.4 s of silence at its end): the playback is over.
played_until() {
    local length tail
    length=$(sound_length "$1") || return 1
    tail=$(trailing_silence "$1") || return 1
    awk -v l="${length:-0}" -v m="$2" -v t="$tail" 'BEGIN { exit !(l >= m && t >= 0.4) }'
}

# between VALUE LOW HIGH: LOW <= VALUE <= HIGH (decimals).
between() { awk -v v="$1" -v lo="$2" -v hi="$3" 'BEGIN { exit !(v >= lo && v <= hi) }'; }
times() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f\n", a * b }'; }
plus() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f\n", a + b }'; }
