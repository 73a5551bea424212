# Term playback from the list: selecting a term with the keyboard plays its
# recording in full, Enter on the selected term plays it again each time, and
# a term whose recording is missing is warned about and removed from the list
# and from the dictionary file, leaving every other recording in place. A FIFO
# picked as the dictionary is refused at once, and the dictionary opened
# through a link plays the recordings beside the file the link leads to.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/hearing.sh"
program=$1

demo=$(e2e_demo)

e2e_start_desktop

home=$(e2e_home)
dict="$home/Пример"
cp -r "$demo" "$dict"
ttt="$dict/Пример.ttt"

# The dictionary's terms, in their order; the first is played, the third loses
# its recording before the program starts.
mapfile -t terms < <(iconv -f CP1251 -t UTF-8 "$ttt" | tr -d '\r')
((${#terms[@]} >= 3)) || e2e_fail "the demo dictionary has fewer than 3 terms"
first=${terms[0]}
missing=${terms[2]}
[ -f "$dict/$first.wav" ] || e2e_fail "no recording of \"$first\" in the demo"
rm -- "$dict/$missing.wav"
e2e_log "first term \"$first\"; \"$missing\" has no recording"

# The first term's recording: its whole length, and its sound measured the way
# the recordings of the speakers are.
wav_length=$(soxi -D "$dict/$first.wav")
wav_sound=$(sound_length "$dict/$first.wav")
e2e_log "\"$first\".wav lasts $wav_length s, $wav_sound s of it sound"
least=$(times "$wav_sound" 0.7)

# --- Opening the dictionary --------------------------------------------------

e2e_run_program "$program" "$home"
main=$(e2e_wait_main 60)
e2e_open_dictionary "$main" "$ttt"
e2e_log "the dictionary is open"

# The open button has the focus again; the term list is the last stop of the
# focus chain, so Shift+Tab from the first button reaches it. Nothing is
# selected yet: Down selects the first term.
e2e_key "$main" shift+Tab

# --- Selecting a term plays it -----------------------------------------------

e2e_listen "$E2E_TMP/heard-select.wav"
e2e_key "$main" Down
e2e_wait_until 20 "\"$first\" to be played once" played_until "$E2E_TMP/heard-select.wav" "$least"
e2e_stop_listen
e2e_sound_is_heard "$E2E_TMP/heard-select.wav" "$least" ||
    e2e_fail "selecting \"$first\" did not play its recording (at least $least s)"
heard=$(sound_length "$E2E_TMP/heard-select.wav")
between "$heard" "$least" "$(plus "$wav_sound" 0.25)" ||
    e2e_fail "selecting \"$first\" played $heard s of sound, not about $wav_sound s"
e2e_log "selecting \"$first\" played $heard s of sound"

# --- Enter on the selected term plays it again, every time -------------------

e2e_listen "$E2E_TMP/heard-enter.wav"
e2e_key "$main" Return
e2e_wait_until 20 "\"$first\" to be played by the first Enter" \
    played_until "$E2E_TMP/heard-enter.wav" "$least"
once=$(sound_length "$E2E_TMP/heard-enter.wav")
e2e_key "$main" Return
e2e_wait_until 20 "\"$first\" to be played by the second Enter" \
    played_until "$E2E_TMP/heard-enter.wav" "$(plus "$once" "$least")"
e2e_stop_listen
heard=$(sound_length "$E2E_TMP/heard-enter.wav")
between "$heard" "$(times "$wav_sound" 1.4)" "$(plus "$(times "$wav_sound" 2)" 0.5)" ||
    e2e_fail "Enter twice played $heard s of sound, not about twice $wav_sound s"
e2e_log "Enter twice played $heard s of sound ($once s after the first)"

# --- A term without a recording is warned about and removed ------------------

expected_ttt=$(iconv -f CP1251 -t UTF-8 "$ttt" | tr -d '\r' | grep -vxF -- "$missing" |
    sed 's/$/\r/' | iconv -f UTF-8 -t CP1251 | od -An -tx1 | tr -d ' \n')
ttt_bytes() { e2e_bytes "$ttt"; }
ttt_is_expected() { [ "$(ttt_bytes)" = "$expected_ttt" ]; }
ttt_is_expected && e2e_fail "the expected dictionary equals the original one"
before_wavs=$(cd "$dict" && ls -1 -- *.wav | LC_ALL=C sort)

# Down twice: the second term, then the third, whose recording is missing.
# (The warning also shows that the first Down selected the first term.)
e2e_key "$main" Down Down
warning=$(e2e_wait_window "Warning" 20)
e2e_key "$warning" Return
e2e_wait_gone "Warning" 20
e2e_wait_until 20 "the dictionary file to lose \"$missing\"" ttt_is_expected
after_wavs=$(cd "$dict" && ls -1 -- *.wav | LC_ALL=C sort)
[ "$after_wavs" = "$before_wavs" ] || e2e_fail "the recordings changed: $(diff <(echo "$before_wavs") <(echo "$after_wavs") || true)"
(($(wc -l <<<"$after_wavs") == ${#terms[@]} - 1)) || e2e_fail "not every other term still has its recording"
e2e_log "\"$missing\" was warned about and removed; the other recordings are all there"

# --- What is no dictionary is refused at once; a link plays what it leads to --

# A FIFO picked in the open dialog: the error box comes up at once (the program
# does not wait for a writer), and the dictionary stays open.
fifo="$home/труба.ttt"
mkfifo -- "$fifo"
e2e_key "$main" Tab
e2e_key "$main" space
dialog=$(e2e_wait_window "Open" 30)
e2e_key "$dialog" ctrl+a
e2e_type "$dialog" "$fifo"
e2e_key "$dialog" Return
e2e_wait_gone "Open" 30
error=$(e2e_wait_window "Orfelik" 20)
e2e_key "$error" Return
e2e_wait_gone "Orfelik" 20
e2e_wait_height "$main" "$(e2e_collapsed_height)" 10
e2e_log "a FIFO as the dictionary was refused at once"

# The same dictionary through a link in another folder: its first term plays
# the recording beside the real file, and nothing is warned about or removed.
mkdir -- "$home/ссылки"
ln -s -- "$ttt" "$home/ссылки/Мой.ttt"
e2e_open_dictionary "$main" "$home/ссылки/Мой.ttt"
e2e_key "$main" shift+Tab
e2e_listen "$E2E_TMP/heard-link.wav"
e2e_key "$main" Down
e2e_wait_until 20 "\"$first\" to be played through the link" \
    played_until "$E2E_TMP/heard-link.wav" "$least"
e2e_stop_listen
[ -z "$(e2e_find_window "Warning")" ] || e2e_fail "a term opened through a link was warned about"
ttt_is_expected || e2e_fail "the dictionary opened through a link changed"
[ -L "$home/ссылки/Мой.ttt" ] || e2e_fail "the link was replaced"
e2e_log "through a link, \"$first\" played its recording and the dictionary stayed"

e2e_key "$main" Escape
e2e_wait_exit "$E2E_PROGRAM_PID" 30 || e2e_fail "the program ended with status $E2E_EXIT_STATUS"
e2e_log "the program ended with status 0"
