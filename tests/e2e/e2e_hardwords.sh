# Трудные слова, end to end in ru_RU.UTF-8: two learners finish a dictation
# with wrong answers; each wrong try is a line of the dictionary's record,
# beside the results log's rows. "Тест → Трудные слова" opens the window
# (inside the screen; Esc closes it), and its drill asks the word that was
# missed and not the one that was not, then logs its row like any dictation,
# the dictionary untouched.
export E2E_LANG=ru_RU.UTF-8
source "$(dirname "$0")/lib.sh"
program=$1

e2e_start_desktop

home=$(e2e_home)
e2e_dictionary "$home" Звери - кошка собака
ttt="$home/Звери/Звери.ttt"
record="$home/Звери/Звери.err"
original_ttt=$(e2e_bytes "$ttt")
# "собака" has no recording: asking it shows the missing-sound warning, so
# each asking tells which word it is.
cp -- "$(e2e_demo)/собака.wav" "$home/Звери/кошка.wav"

e2e_run_program "$program" "$home"
main=$(e2e_wait_main 60)
e2e_open_dictionary "$main" "$ttt"
e2e_log "the dictionary is open"

# dictation NAME ANSWERS...: runs the dictation started before it: each asking
# of "кошка" takes the next answer, each of "собака" is the warning, closed;
# then NAME goes into the name prompt and the result is closed. Counts the
# warnings in $warnings.
warnings=0
dictation() {
    local name=$1 box="" old="" wid deadline
    shift
    while :; do
        deadline=$((SECONDS + 30))
        while :; do
            ((SECONDS < deadline)) || e2e_fail "no asking, warning or name prompt after 30s"
            e2e_program_gone && e2e_fail "the program ended during the dictation"
            if wid=$(e2e_find_window "Warning") && [ -n "$wid" ]; then
                e2e_key "$wid" Return
                e2e_wait_gone "Warning" 10
                warnings=$((warnings + 1))
                continue 2
            fi
            if wid=$(e2e_find_window "СЛОВАРЬ") && [ -n "$wid" ] && [ "$wid" != "$old" ]; then
                box=$wid
                break
            fi
            if wid=$(e2e_untitled_box "$main") && [ -n "$wid" ]; then
                e2e_type "$wid" "$name"
                e2e_key "$wid" Return
                wid=$(e2e_wait_window "Результат." 20)
                e2e_key "$wid" Return
                e2e_wait_gone "Результат." 10
                (($# == 0)) || e2e_fail "the dictation ended with answers left: $*"
                return 0
            fi
            sleep 0.1
        done
        (($# > 0)) || e2e_fail "\"кошка\" asked more often than expected"
        e2e_type "$box" "$1"
        e2e_key "$box" Return
        shift
        # A second wrong try would show the reminder; none is expected here.
        old=$box
    done
}

e2e_key "$main" F2
dictation "Иван Петров" "кошко" "кошка" "кошка"
e2e_key "$main" F2
dictation "Мария" "кошечка" "кошка" "кошка"
e2e_log "two dictations finished, each with one wrong try"

# The record: one line per wrong try, the whole name, Windows-1251, CR LF.
lines=$(iconv -f CP1251 -t UTF-8 "$record" | tr -d '\r' | cut -f2-)
[ "$lines" = "$(printf 'Иван Петров\tкошка\tкошко\nМария\tкошка\tкошечка')" ] ||
    e2e_fail "the record holds: $(iconv -f CP1251 -t UTF-8 "$record" | od -c | head -n 6)"
(($(grep -c $'\r$' "$record") == 2)) || e2e_fail "the record's lines do not end in CR LF"
iconv -f CP1251 -t UTF-8 "$record" | cut -f1 | grep -qvE '^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}$' &&
    e2e_fail "a record line does not start with its time"
(($(wc -l <"$home/Top.top") == 2)) || e2e_fail "the results log does not have two rows"
e2e_log "the record holds both wrong tries, the log both rows"

# Тест → Трудные слова: Alt, Right twice to "Тест", Down opens it on its
# first enabled item, Up goes round to the last, "Трудные слова", Enter.
open_hard_words() {
    e2e_key "$main" alt
    e2e_key "$main" Right Right Down Up Return
    e2e_wait_window "Трудные слова" 20
}
hard=$(open_hard_words)
read -r x y width height < <(e2e_outer_geometry "$hard")
read -r screen_width screen_height < <(xdpyinfo | awk '/dimensions:/ {sub(/x/, " ", $2); print $2}')
((x >= 0 && y >= 0 && x + width <= screen_width && y + height <= screen_height)) ||
    e2e_fail "the window lies outside the screen: $x,$y ${width}x$height"
e2e_key "$hard" Escape
e2e_wait_gone "Трудные слова" 10
e2e_log "the window opened inside the screen and Esc closed it"

# The table has the keyboard; Tab reaches the drill button.
hard=$(open_hard_words)
e2e_key "$hard" Tab space
e2e_wait_gone "Трудные слова" 10
warnings=0
dictation "Пётр" "кошка"
((warnings == 0)) || e2e_fail "the drill asked \"собака\", which nobody missed"
e2e_log "the drill asked only \"кошка\""
row=$(head -n 1 "$home/Top.top" | iconv -f CP1251 -t UTF-8 | tr -d '\r')
read -r got_name got_words got_errors got_dictionary _ <<<"${row:11}"
[ "$got_name $got_words $got_errors $got_dictionary" = "Пётр 1 0 Звери.ttt" ] ||
    e2e_fail "the results log starts with \"$row\""
(($(wc -l <"$record") == 2)) || e2e_fail "the drill without errors added to the record"
[ "$(e2e_bytes "$ttt")" = "$original_ttt" ] || e2e_fail "the dictionary changed"
e2e_log "the drill's row is in the log; the dictionary is as it was"

e2e_key "$main" Escape
e2e_wait_exit "$E2E_PROGRAM_PID" 30 || e2e_fail "the program ended with status $E2E_EXIT_STATUS"
e2e_log "the program ended with status 0"
