# A whole session with the keyboard only: no mouse event is ever sent.
#
# Space on the focused open button opens the demo dictionary; Shift+Tab goes to
# the term list and Down plays its first word, heard on the speakers; the
# one-word dictionary "Одно" is opened the same way. In the open dialog the
# main menu's keys leave its completion list alone and Esc closes the list
# before the dialog; the dialog comes up with the dictionary, opens it by Enter
# and by its whole path typed, and after Close it opens in the working folder,
# not where it was last left. F2 takes a dictation of it: the word is heard,
# typed and accepted, the learner's name is given and the result dialog closed
# with Enter. The results window is reached through
# the menu bar (Alt, arrows, Enter) and closed with Esc after Tab has been to
# its buttons; the About window is opened the same way and closed with Enter;
# the results log's first line is the dictation's; Esc ends the program with
# status 0, having written nothing in the user's home.
source "$(dirname "$0")/lib.sh"
program=$1
# The name's input box has no caption of its own (lib.sh).
find_untitled() { e2e_untitled_box; }
# focus_untitled: gives the keyboard to that window once it is there; tried
# until it holds, as a window may show and go while the program moves on.
focus_untitled() {
    local box
    box=$(find_untitled)
    [ -n "$box" ] && xdotool windowfocus --sync "$box" 2>/dev/null
}

e2e_start_x
# A Russian layout beside the US one: xdotool then types Cyrillic from the
# keyboard map as it is, instead of changing the map for every letter, which
# the program can miss when the machine is busy.
setxkbmap -layout us,ru
e2e_start_sound

home=$(e2e_home)
cp -r "$(e2e_demo)" "$home/"
word=молоко
e2e_dictionary "$home" Одно "$word.wav" "$word"
first=собака # the demo dictionary's first word
[ "$(iconv -f CP1251 -t UTF-8 "$home/Пример/Пример.ttt" | head -n 1 | tr -d '\r')" = "$first" ] ||
    e2e_fail "the demo dictionary does not start with $first"

# seconds FILE: the length of a sound file.
seconds() { soxi -D "$1"; }
# recorded_for FILE SECONDS: the recording being made holds at least SECONDS
# of sound (parec records 44100 Hz, 16-bit stereo: 176400 bytes a second).
recorded_for() { e2e_file_larger "$1" "$(awk -v s="$2" 'BEGIN { printf "%d", s * 176400 }')"; }
# long_enough WORD: seconds of recording that surely hold WORD's sound.
long_enough() { awk -v s="$(seconds "$home/Пример/$1.wav")" 'BEGIN { print s + 1 }'; }
# audible WORD: the length of WORD's recording without the silence at its ends,
# measured as e2e_sound_is_heard measures.
audible() {
    sox "$home/Пример/$1.wav" -n silence 1 0.01 0.5% reverse silence 1 0.01 0.5% reverse stat 2>&1 |
        awk '/^Length \(seconds\):/ {print $3}'
}
# heard FILE WORD: the recording holds at least 80% of WORD's sound.
heard() {
    local min
    min=$(awk -v s="$(audible "$2")" 'BEGIN { print s * 0.8 }')
    e2e_sound_is_heard "$1" "$min"
}

# menu_command KEYS...: Alt gives the menu bar the keyboard, then KEYS.
menu_command() {
    e2e_key "$main" alt
    e2e_key "$main" "$@"
}

# program_windows: how many windows of the program are mapped, popups included.
class=$(basename "$program")
program_windows() { xdotool search --onlyvisible --class "^$class\$" 2>/dev/null | wc -l; }
program_windows_above() { (($(program_windows) > $1)); }
program_windows_at() { (($(program_windows) == $1)); }
# shown NAME: a window titled NAME is up.
shown() { [ -n "$(e2e_find_window "$1")" ]; }

# The program gets a user's home and configuration folder of its own, so that
# whatever it would write there is seen.
user="$E2E_TMP/user"
mkdir -p "$user"

started=$SECONDS
HOME=$user XDG_CONFIG_HOME=$user/.config e2e_run_program "$program" "$home"
main=$(e2e_wait_main 60)

# The open button has the focus when the program starts.
e2e_open_dictionary "$main" "$home/Пример/Пример.ttt"
e2e_log "the demo dictionary is open"

# Shift+Tab from the open button goes round to the term list; Down selects the
# first word, which plays.
e2e_key "$main" shift+Tab
e2e_listen "$E2E_TMP/heard-list.wav"
e2e_key "$main" Down
e2e_wait_until 20 "the first word to have had time to play" \
    recorded_for "$E2E_TMP/heard-list.wav" "$(long_enough "$first")"
e2e_stop_listen
heard "$E2E_TMP/heard-list.wav" "$first" || e2e_fail "the selected word was not heard"
e2e_log "Down in the term list played \"$first\""

# Tab from the list goes round to the open button.
e2e_key "$main" Tab
e2e_open_dictionary "$main" "$home/Одно/Одно.ttt"
e2e_log "the one-word dictionary is open"

# The open dialog's completion list has the keyboard: the main menu's keys are
# the dialog's, not the main window's. F2 (a term list to test), F4 (a term
# selected) and F3 start nothing; Esc closes the list, a second Esc the dialog.
e2e_key "$main" space
dialog=$(e2e_wait_window "Open" 30)
e2e_wait_height "$main" "$(e2e_collapsed_height)" 10
e2e_key "$dialog" ctrl+a
before=$(program_windows)
e2e_type "$dialog" "$home/Од"
e2e_wait_until 10 "the completion list" program_windows_above "$before"
# Straight to the keyboard: focusing the dialog again could close the list.
xdotool key --clearmodifiers F2 F3 F4
xdotool key --clearmodifiers Escape
e2e_wait_until 10 "the completion list to close" program_windows_at "$before"
e2e_program_gone && e2e_fail "Esc in the completion list ended the program"
for other in "СЛОВАРЬ" "Confirm" "Результат."; do
    shown "$other" && e2e_fail "a main menu key opened \"$other\" over the open dialog"
done
shown "Open" || e2e_fail "Esc in the completion list closed the open dialog"
e2e_key "$dialog" Escape
e2e_wait_gone "Open" 10
e2e_wait_height "$main" 300 10
e2e_log "the main menu's keys left the completion list and the dialog alone"

# The dialog comes up with the dictionary in its folder: Enter opens it again,
# and so does its whole path typed over it.
e2e_key "$main" space
dialog=$(e2e_wait_window "Open" 30)
e2e_key "$dialog" Return
e2e_wait_gone "Open" 10
e2e_wait_height "$main" 300 10
e2e_open_dictionary "$main" "$home/Одно/Одно.ttt"
e2e_log "Enter and the whole path typed opened the dictionary the dialog showed"

# The dialog keeps nothing: left in the home folder and cancelled, then after
# Close it opens in the working folder (the dictionary's), where the bare name
# is found.
e2e_key "$main" space
dialog=$(e2e_wait_window "Open" 30)
e2e_key "$dialog" ctrl+a
before=$(program_windows)
e2e_type "$dialog" "$home/"
e2e_wait_until 10 "the completion list" program_windows_above "$before"
xdotool key --clearmodifiers Escape
e2e_wait_until 10 "the completion list to close" program_windows_at "$before"
e2e_key "$dialog" Return Escape
e2e_wait_gone "Open" 10
e2e_wait_height "$main" 300 10
menu_command Down Down Return # Словарь → Закрыть
e2e_wait_height "$main" "$(e2e_collapsed_height)" 10
e2e_open_dictionary "$main" "Одно.ttt"
e2e_log "after Close the dialog opened in the working folder"

# The dictation: the word is played before its input box shows.
e2e_listen "$E2E_TMP/heard-test.wav"
e2e_key "$main" F2
box=$(e2e_wait_window "СЛОВАРЬ" 30)
# What the server still holds comes out a moment later.
e2e_wait_until 20 "the word to have had time to play" recorded_for "$E2E_TMP/heard-test.wav" "$(long_enough "$word")"
e2e_stop_listen
heard "$E2E_TMP/heard-test.wav" "$word" || e2e_fail "the dictation's word was not heard"
e2e_type "$box" "$word"
e2e_key "$box" Return
e2e_wait_gone "СЛОВАРЬ" 20

# Every word was right: the name is asked, the default typed over.
name=Тестер
e2e_wait_until 20 "the input box of the name" focus_untitled
xdotool type --clearmodifiers --delay 40 -- "$name"
xdotool key --clearmodifiers Return
result=$(e2e_wait_window "Результат." 20)
e2e_key "$result" Return
e2e_wait_gone "Результат." 20
e2e_log "the dictation is done"

row=$(head -n 1 "$home/Top.top" | iconv -f CP1251 -t UTF-8 | tr -d '\r')
e2e_log "results log: $row"
# The date takes the first ten characters (it may hold spaces), the fields follow.
read -r got_name got_words got_errors got_dictionary _ <<<"${row:11}"
[ "$got_name $got_words $got_errors $got_dictionary" = "$name 1 0 Одно.ttt" ] ||
    e2e_fail "the results log starts with \"$row\""

# Тест → Результаты: Alt, Right twice to "Тест", Down opens it on its first
# item, Down again reaches "Результаты" (the only other item), Enter.
menu_command Right Right Down Down Return
top=$(e2e_wait_window "Результаты." 20)
# The list has the focus; Tab goes to "Хорошо", then to "Очистить"; Esc closes
# the window without clearing anything.
e2e_key "$top" Tab Tab
e2e_key "$top" Escape
e2e_wait_gone "Результаты." 20
row_after=$(head -n 1 "$home/Top.top" | iconv -f CP1251 -t UTF-8 | tr -d '\r')
[ "$row_after" = "$row" ] || e2e_fail "the results log changed: \"$row_after\""
e2e_log "the results window opened from the menu and closed with Esc"

# "О программе": Left from the first menu goes round to the last, which is a
# command of its own; Enter opens the window, Enter on its OK button closes it.
menu_command Left Return
about=$(e2e_wait_window "О программе" 20)
e2e_key "$about" Return
e2e_wait_gone "О программе" 20
e2e_log "the About window opened from the menu and closed with Enter"

e2e_key "$main" Escape
e2e_wait_exit "$E2E_PROGRAM_PID" 30 || e2e_fail "the program ended with status $E2E_EXIT_STATUS"
e2e_wait_gone "Орфелик" 5
# The program has no configuration: nothing of it in the user's folders.
written=$(find "$user" -mindepth 1 -printf '%P ')
[ -z "$written" ] || e2e_fail "the program wrote in the user's home: $written"
e2e_log "the program ended with status 0 after $((SECONDS - started))s"
