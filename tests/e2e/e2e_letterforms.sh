# A word list as a teacher brings it: saved by a text editor as UTF-8 with a
# BOM, and a recording whose name has й decomposed (и + combining breve), as a
# Mac writes it. The term plays its recording with no warning, the file keeps
# its bytes; deleting the term deletes that recording and writes the list back
# as UTF-8 behind its BOM. In a dictation, й typed as и and a combining breve
# (as some input methods send it) is the right answer.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/hearing.sh"
program=$1

demo=$(e2e_demo)

e2e_start_desktop

home=$(e2e_home)
dict="$home/Пример"
cp -r "$demo" "$dict"
ttt="$dict/Пример.ttt"

# The list in UTF-8 behind a BOM, CR LF kept.
{
    printf '\xef\xbb\xbf'
    iconv -f CP1251 -t UTF-8 "$demo/Пример.ttt"
} >"$ttt"
mapfile -t terms < <(tail -c +4 "$ttt" | tr -d '\r')
word="здравствуйте"
index=-1
for i in "${!terms[@]}"; do [ "${terms[$i]}" = "$word" ] && index=$i; done
((index >= 0)) || e2e_fail "the demo dictionary has no \"$word\""
decomposed=${word//й/$'\xd0\xb8\xcc\x86'}
[ "$decomposed" != "$word" ] || e2e_fail "the decomposed name is the composed one"
mv -- "$dict/$word.wav" "$dict/$decomposed.wav"
original=$(e2e_bytes "$ttt")
ttt_bytes() { e2e_bytes "$ttt"; }
ttt_is() { [ "$(ttt_bytes)" = "$1" ]; }
e2e_log "\"$word\" is term $((index + 1)); its recording is named decomposed"

wav_sound=$(sound_length "$dict/$decomposed.wav")
least=$(times "$wav_sound" 0.7)

e2e_run_program "$program" "$home"
main=$(e2e_wait_main 60)
e2e_open_dictionary "$main" "$ttt"
e2e_key "$main" shift+Tab

# Typing its first letter selects the word, the only one with that letter,
# and plays it.
e2e_listen "$E2E_TMP/heard.wav"
e2e_type "$main" "${word:0:1}"
e2e_wait_until 30 "\"$word\" to be played" played_until "$E2E_TMP/heard.wav" "$least"
e2e_stop_listen
e2e_sound_is_heard "$E2E_TMP/heard.wav" "$least" ||
    e2e_fail "selecting \"$word\" did not play its decomposed-named recording"
[ -z "$(e2e_find_window "Warning")" ] || e2e_fail "\"$word\" was warned about as having no recording"
[ "$(ttt_bytes)" = "$original" ] || e2e_fail "playing changed the dictionary file"
e2e_log "\"$word\" played its recording; the file kept its bytes"

# Deleting it: the recording goes, the other lines keep their UTF-8 bytes
# behind the BOM.
expected=$({
    printf '\xef\xbb\xbf'
    printf '%s\r\n' "${terms[@]}" | grep -vxF -- "$word"$'\r'
} | od -An -tx1 | tr -d ' \n')
e2e_key "$main" F4
confirm=$(e2e_wait_window "Confirm" 30)
e2e_key "$confirm" Return
e2e_wait_gone "Confirm" 10
e2e_wait_until 20 "the dictionary file to lose \"$word\"" ttt_is "$expected"
[ ! -e "$dict/$decomposed.wav" ] || e2e_fail "the decomposed-named recording was not deleted"
[ -f "$dict/собака.wav" ] || e2e_fail "another recording went too"
e2e_log "deleting \"$word\" deleted its recording; the list stayed UTF-8 behind its BOM"

# --- A dictation answered with й decomposed --------------------------------------

one="$home/Йод"
e2e_dictionary "$home" Йод собака.wav йод
# From the list, Tab reaches the open button first.
e2e_key "$main" Tab
e2e_open_dictionary "$main" "$one/Йод.ttt"
e2e_key "$main" F2
box=$(e2e_wait_window "СЛОВАРЬ" 30)
e2e_type "$box" "и"$'\xcc\x86'"од"
e2e_key "$box" Return
e2e_wait_gone "СЛОВАРЬ" 10
prompt=""
e2e_wait_until 20 "the name prompt" eval 'prompt=$(e2e_untitled_box "$main")'
e2e_type "$prompt" "Иван"
e2e_key "$prompt" Return
result=$(e2e_wait_window "Результат." 20)
e2e_key "$result" Return
e2e_wait_gone "Результат." 10
first_row=$(iconv -f CP1251 -t UTF-8 "$home/Top.top" | head -n 1)
[[ "$first_row" =~ Иван\ +1\ +0\ +Йод\.ttt ]] ||
    e2e_fail "the answer typed with й decomposed was not right at once: \"$first_row\""
e2e_log "й typed as и and its breve was the right answer: $first_row"

e2e_key "$main" Escape
e2e_wait_exit "$E2E_PROGRAM_PID" 30 || e2e_fail "the program ended with status $E2E_EXIT_STATUS"
e2e_log "the program ended with status 0"
