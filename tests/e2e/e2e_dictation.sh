# The dictation, end to end: F2 asks the one word of a dictionary, playing it
# before every asking; a wrong answer beeps, the second wrong one shows the
# reminder, a word that had wrong tries is asked again until it is spelled
# right at first asking, and the finished test adds its row to the results
# log, byte for byte. A second dictation, abandoned with "0", expands the
# window again and changes no file; a third, without errors, logs the default
# name in front of the first row: its answer is begun while the word still
# plays, with Enter and Esc typed in between that do nothing.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/hearing.sh"
program=$1

demo=$(e2e_demo)

e2e_start_desktop

home=$(e2e_home)
# Any recording does; the program only plays it.
e2e_dictionary "$home" Слово собака.wav кошка
ttt="$home/Слово/Слово.ttt"
original_ttt=$(e2e_bytes "$ttt")
wav_sound=$(sound_length "$home/Слово/кошка.wav")
least=$(times "$wav_sound" 0.7)

# ask OLD: waits for the next asking, a new "СЛОВАРЬ" box, and for the word to
# have been played once more before it; prints the box's id.
heard_so_far=0
ask() {
    local box
    box=$(e2e_wait_window "СЛОВАРЬ" 30 "$1")
    e2e_wait_until 20 "the word to be played before asking" \
        played_until "$E2E_TMP/heard.wav" "$(plus "$heard_so_far" "$least")"
    echo "$box"
}
# answer BOX TEXT: types TEXT into the asking box and presses Enter.
answer() {
    [ -n "$1" ] || e2e_fail "no window to answer in"
    e2e_type "$1" "$2"
    e2e_key "$1" Return
}
no_reminder() { [ -z "$(e2e_find_window "Запомни!!!")" ] || e2e_fail "the reminder is shown after $1"; }

# A row of the results log, as bytes in hex: the date (in the C locale, whose
# short date can be longer than the field, "22 Dec 2026", the row has
# "22.12.2026" on every day, "05.01.2027" too; in ru_RU.UTF-8 the short date
# is that already), the name, the word count, the error count and the
# dictionary's file name.
# (printf pads to a width in bytes; ${#} counts letters.)
pad() {
    local text=$1
    while ((${#text} < 10)); do text+=" "; done
    printf '%s' "$text"
}
row() { printf '%s %s      %s%s%s\r\n' "$1" "$(pad "$2")" "$(pad "$3")" "$(pad "$4")" "$(pad "$5")"; }
hex() { iconv -f UTF-8 -t CP1251 | od -An -tx1 | tr -d ' \n'; }
today() { LC_ALL=C date '+%d.%m.%Y'; }
# log_starts_with ROWS...: Top.top begins with these rows ("name|words|errors|
# dictionary"), in this order, dated the day the test began or the next (a
# test running over midnight).
log_starts_with() {
    local day want got name words errors dictionary r
    got=$(e2e_bytes "$home/Top.top")
    for day in "$day_before" "$(today)"; do
        want=$(for r in "$@"; do
            IFS='|' read -r name words errors dictionary <<<"$r"
            row "$day" "$name" "$words" "$errors" "$dictionary"
        done | hex)
        [ "${got:0:${#want}}" = "$want" ] && return 0
    done
    return 1
}
day_before=$(today)

e2e_run_program "$program" "$home"
main=$(e2e_wait_main 60)
e2e_open_dictionary "$main" "$ttt"
e2e_log "the dictionary is open"

# --- A completed dictation ---------------------------------------------------

e2e_listen "$E2E_TMP/heard.wav"
e2e_key "$main" F2
# The test collapses the window while it runs.
e2e_wait_height "$main" "$(e2e_collapsed_height)" 10

box=$(ask "")
heard_so_far=$(sound_length "$E2E_TMP/heard.wav")
answer "$box" "кот"
box=$(ask "$box")
no_reminder "the first wrong answer"
heard_so_far=$(sound_length "$E2E_TMP/heard.wav")
e2e_log "first wrong answer: no reminder, asked again"

answer "$box" "кошечка"
reminder=$(e2e_wait_window "Запомни!!!" 20)
e2e_log "second wrong answer: the reminder is shown"
e2e_key "$reminder" Return
e2e_wait_gone "Запомни!!!" 10

box=$(ask "$box")
heard_so_far=$(sound_length "$E2E_TMP/heard.wav")
answer "$box" "кошка"
# Spelled right, but after wrong tries: asked once more.
box=$(ask "$box")
no_reminder "a right answer"
heard_so_far=$(sound_length "$E2E_TMP/heard.wav")
e2e_log "right after wrong tries: asked again"
answer "$box" "кошка"
e2e_stop_listen
# Four askings, each played the word (the beeps of the wrong answers only add).
(($(awk -v h="$heard_so_far" -v l="$least" 'BEGIN { print (h >= 4 * l) }'))) ||
    e2e_fail "the word was played for only $heard_so_far s over four askings"
e2e_log "four askings played $heard_so_far s of sound"

# --- The result ---------------------------------------------------------------

# The name prompt is an input box without a caption: its title bar shows the
# program's name, never the file name Qt would put there.
untitled_window() { e2e_untitled_box "$main"; }
wait_untitled() {
    local wid="" deadline=$((SECONDS + $1))
    until wid=$(untitled_window); do
        ((SECONDS < deadline)) || e2e_fail "no window without a title after ${1}s"
        e2e_program_gone && e2e_fail "the program ended while waiting for a window without a title"
        sleep 0.1
    done
    echo "$wid"
}
prompt=$(wait_untitled 20)
e2e_output_has '^_NET_WM_NAME.*= "Орфелик"$' xprop -id "$prompt" _NET_WM_NAME ||
    e2e_fail "the name prompt's title bar: $(xprop -id "$prompt" _NET_WM_NAME)"
e2e_no_file_name_titles
e2e_log "the name prompt is titled \"Орфелик\""
# Its default, "Полиглот", is selected: typing replaces it.
answer "$prompt" "Иван"
result=$(e2e_wait_window "Результат." 20)
e2e_key "$result" Return
e2e_wait_gone "Результат." 10

# The completed test adds its row in front of the log: 1 word, 2 errors.
log_starts_with "Иван|1|2|Слово.ttt" || {
    e2e_log "Top.top: $(iconv -f CP1251 -t UTF-8 "$home/Top.top" | od -c | head -n 8 || true)"
    e2e_fail "the results log does not start with the row of Иван's test"
}
(($(wc -l <"$home/Top.top") == 1)) || e2e_fail "the results log has more than one row"
[ "$(e2e_bytes "$ttt")" = "$original_ttt" ] || e2e_fail "the dictation changed the dictionary"
e2e_log "the results log starts with Иван's row"
log_after_first=$(e2e_bytes "$home/Top.top")

# --- An abandoned dictation ----------------------------------------------------

e2e_key "$main" F2
box=$(e2e_wait_window "СЛОВАРЬ" 30)
answer "$box" "0"
e2e_wait_gone "СЛОВАРЬ" 10
e2e_wait_height "$main" 300 20
no_reminder "abandoning"
[ -z "$(untitled_window || true)" ] || e2e_fail "abandoning asked for a name"
[ "$(e2e_bytes "$ttt")" = "$original_ttt" ] || e2e_fail "abandoning changed the dictionary"
[ "$(e2e_bytes "$home/Top.top")" = "$log_after_first" ] || e2e_fail "abandoning changed the results log"
e2e_log "\"0\" abandoned the dictation: the window is expanded, the files unchanged"

# --- A dictation without errors, under the default name ----------------------

# The learner types while the word still plays (two seconds of it): the letters
# go into the box that follows, in order; Enter and Esc typed then do nothing.
sox "$demo/собака.wav" "$home/Слово/кошка.wav" pad 0 2
e2e_key "$main" F2
e2e_type "$main" "ко"
xdotool key --clearmodifiers Return Escape
e2e_type "$main" "ш"
[ -z "$(e2e_find_window "СЛОВАРЬ")" ] || e2e_fail "the box was up before the typing ahead ended"
box=$(e2e_wait_window "СЛОВАРЬ" 30)
e2e_program_gone && e2e_fail "Esc typed while the word played ended the program"
answer "$box" "ка"
e2e_log "\"кош\" typed while the word played, \"ка\" in its box: the answer was right"
prompt=$(wait_untitled 20)
e2e_key "$prompt" Return
result=$(e2e_wait_window "Результат." 20)
e2e_key "$result" Return
e2e_wait_gone "Результат." 10
log_starts_with "Полиглот|1|0|Слово.ttt" "Иван|1|2|Слово.ttt" ||
    e2e_fail "the results log does not start with the default name's row, then Иван's"
(($(wc -l <"$home/Top.top") == 2)) || e2e_fail "the results log does not have two rows"
e2e_log "the default name \"Полиглот\" was logged in front of Иван's row"

e2e_key "$main" Escape
e2e_wait_exit "$E2E_PROGRAM_PID" 30 || e2e_fail "the program ended with status $E2E_EXIT_STATUS"
e2e_log "the program ended with status 0"
