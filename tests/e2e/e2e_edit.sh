# Making and using a dictionary: a new dictionary "Звери" gets two terms, each
# recorded push-to-talk through the microphone with the mouse held on the record
# button; the files are checked; a dictation over them is answered in full and
# logged; one term is deleted with its sound.
source "$(dirname "$0")/lib.sh"
program=$1

# The recorder's controls, relative to its window.
REC_BUTTON=(144 44)
SAVE_BUTTON=(92 76)

window_viewable() { e2e_output_has 'Map State: IsViewable' xwininfo -id "$1"; }
window_hidden() { ! window_viewable "$1"; }
wait_hidden() { e2e_wait_until 30 "window $1 to close" window_hidden "$1"; }

# answer WID TEXT: types TEXT into input box WID and confirms it.
answer() {
    e2e_type "$1" "$2"
    e2e_key "$1" Return
    wait_hidden "$1"
}

# record TERM SPEECH: in the recorder, holds the record button while SPEECH is
# said into the microphone, then saves; waits until the recorder has closed.
record() {
    local term=$1 speech=$2 rec geometry
    rec=$(e2e_wait_window "Запись" 30)
    geometry=$(xwininfo -id "$rec" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
        /^ *Width:/ {w=$2} /^ *Height:/ {h=$2} END {print w "x" h "+" x "+" y}')
    # 308 pixels wide, or wider where the system font needs it.
    [[ "$geometry" =~ ^([0-9]+)x105\+306\+275$ ]] && [ "${BASH_REMATCH[1]}" -ge 308 ] ||
        e2e_fail "the recorder is at $geometry"
    # The microphone is on before the press, once the template has played.
    e2e_wait_until 10 "the microphone to be ready for $term" e2e_recording_streams_above "$idle_streams"
    xdotool mousemove --window "$rec" "${REC_BUTTON[@]}" mousedown 1
    e2e_speak "$speech"
    xdotool mouseup 1
    # The release stops the take and makes "Сохранить" available at once.
    xdotool mousemove --window "$rec" "${SAVE_BUTTON[@]}" click 1
    e2e_wait_gone "Запись" 30
    e2e_log "recorded $term"
}

e2e_start_x
# xdotool maps a letter the keyboard lacks onto a spare key just for its
# keystroke, and the program, reading the new map late, may miss it. With the
# Russian layout every letter typed here is on the keyboard already.
setxkbmap -layout ru || e2e_fail "cannot load the Russian keyboard layout"
e2e_start_sound

home=$(e2e_home)
dict="$home/Звери"
e2e_run_program "$program" "$home"
main=$(e2e_wait_main 60)
# The sound server's own recording streams, before the program records.
idle_streams=$(e2e_recording_streams)
read -r _ menubar < <(e2e_client_size "$main")
menubar=$((menubar - 34))

# --- A new dictionary ------------------------------------------------------------

# The focus starts on the open button; the create button follows it.
e2e_key "$main" Tab space
box=$(e2e_wait_untitled)
answer "$box" "Звери"
box=$(e2e_wait_untitled "$box")
answer "$box" "кошка"
record кошка "кошка"
box=$(e2e_wait_untitled "$box")
answer "$box" "собака"
# A longer take, so the two sounds can be told apart by length in the dictation.
record собака "собака, собака, собака, собака, собака"
box=$(e2e_wait_untitled "$box")
e2e_key "$box" Return
wait_hidden "$box"
e2e_wait_until 10 "the dictionary file" test -f "$dict/Звери.ttt"

[ "$(iconv -f CP1251 -t UTF-8 "$dict/Звери.ttt")" = $'кошка\r\nсобака\r' ] ||
    e2e_fail "the dictionary holds $(od -c "$dict/Звери.ttt")"
[ "$(od -An -tx1 -N1 "$dict/Звери.ttt" | tr -d ' ')" = "ea" ] || e2e_fail "the dictionary is not Windows-1251"
template=$(soxi -D "$home/Nado.wav")
for term in кошка собака; do
    file="$dict/$term.wav"
    [ -f "$file" ] || e2e_fail "no $term.wav"
    format="$(soxi -r "$file") $(soxi -b "$file") $(soxi -c "$file")"
    [ "$format" = "22050 16 1" ] || e2e_fail "$term.wav is rate, bits, channels $format"
    length=$(soxi -D "$file")
    awk -v l="$length" -v t="$template" 'BEGIN { exit !(l > t + 0.3) }' ||
        e2e_fail "$term.wav lasts ${length}s, the template ${template}s"
    # What follows the template is speech, not silence.
    rms=$(sox "$file" -n trim "$template" stat 2>&1 | awk '/^RMS +amplitude:/ {print $3}')
    awk -v r="${rms:-0}" 'BEGIN { exit !(r > 0.005) }' ||
        e2e_fail "$term.wav is silent after the template (RMS $rms)"
    e2e_log "$term.wav: ${length}s, RMS after the template $rms"
done
kitten=$(soxi -D "$dict/кошка.wav")
dog=$(soxi -D "$dict/собака.wav")
awk -v k="$kitten" -v d="$dog" 'BEGIN { exit !(d > k + 1) }' ||
    e2e_fail "the takes are ${kitten}s and ${dog}s long: too alike to tell apart"

# --- A dictation -------------------------------------------------------------------

# Each word's sound is played to its end before its box appears: the time from
# the key to the box tells which of the two was played. A wrong guess only
# costs an error; the word is played and asked again.
asked=0
started=$(date +%s.%N)
e2e_key "$main" F2
previous=""
name=""
while :; do
    wid=""
    deadline=$((SECONDS + 30))
    until wid=$(e2e_find_window "СЛОВАРЬ") && [ -n "$wid" ] && [ "$wid" != "$previous" ]; do
        reminder=$(e2e_find_window "Запомни!!!") || true
        [ -n "$reminder" ] && { e2e_key "$reminder" Return; e2e_wait_gone "Запомни!!!" 10; }
        name=$(e2e_untitled_box) && break
        ((SECONDS < deadline)) || e2e_fail "no dictation box after 30s"
        e2e_program_gone && e2e_fail "the program ended during the dictation"
        sleep 0.05
    done
    [ -n "${name:-}" ] && break
    elapsed=$(awk -v s="$started" -v n="$(date +%s.%N)" 'BEGIN { print n - s }')
    word=$(awk -v e="$elapsed" -v k="$kitten" -v d="$dog" 'BEGIN { print (e < (k + d) / 2 ? "кошка" : "собака") }')
    asked=$((asked + 1))
    ((asked <= 10)) || e2e_fail "the dictation goes on after 10 boxes"
    e2e_log "box after ${elapsed}s: answering $word"
    e2e_type "$wid" "$word"
    started=$(date +%s.%N)
    e2e_key "$wid" Return
    previous=$wid
done
answer "$name" "Тест"
result=$(e2e_wait_window "Результат." 30)
e2e_key "$result" Return
e2e_wait_gone "Результат." 10
row=$(head -n 1 "$home/Top.top" | iconv -f CP1251 -t UTF-8)
e2e_log "results log: $row"
# After the date (ten characters, spaces included): the name, the words, the errors.
[ "$(awk '{print $1, $2}' <<<"${row:11}")" = "Тест 2" ] ||
    e2e_fail "the results row is \"$row\""

# --- Deleting a term -----------------------------------------------------------------

# The dictation leaves the window collapsed, the term list out of sight
# (hidden without a frame, under the frame's room with one): the user drags
# the window taller, and clicking the first term selects and plays it.
xdotool windowsize "$main" 342 $((menubar + 33 + 60))
list_in_sight() { read -r _ client < <(e2e_client_size "$main") && ((client >= menubar + 33 + 13)); }
e2e_wait_until 10 "the list to come in sight" list_in_sight
xdotool mousemove --window "$main" 40 $((menubar + 33 + 6)) click 1
e2e_key "$main" F4
confirm=$(e2e_wait_window "Confirm" 30)
e2e_key "$confirm" Return
e2e_wait_gone "Confirm" 10
# The sound goes first, then the dictionary is written.
only_dog_left() { [ "$(iconv -f CP1251 -t UTF-8 "$dict/Звери.ttt")" = $'собака\r' ]; }
e2e_wait_until 10 "the dictionary to hold собака alone" only_dog_left
[ ! -e "$dict/кошка.wav" ] || e2e_fail "кошка.wav is still there"
[ -f "$dict/собака.wav" ] || e2e_fail "собака.wav is gone too"

e2e_key "$main" Escape
e2e_wait_exit "$E2E_PROGRAM_PID" 30 || e2e_fail "the program ended with status $E2E_EXIT_STATUS"
e2e_log "the program ended with status 0"
