# One computer of the class (tests/network/classroom.sh): the whole program
# under its own X server, in each class folder WAY in turn (mounted at
# /mnt/WAY, or CLASS_MOUNTS/WAY), driven as a learner and then as a teacher.
#
# bash computer.sh PROGRAM N SYNC WAY...
#
# In each folder the learner finishes a dictation of "Слово" (one word,
# spelled right) up to the name prompt, with the name "ученик N" typed, and
# the teacher opens
# "Звери" and adds the term "зверьN" with a take recorded, up to the
# recorder's "Сохранить". At each of those two points the computer says it is
# ready (SYNC/ready-WAY-dictation-N, SYNC/ready-WAY-term-N) and waits for
# the conductor's word (SYNC/go-WAY-dictation, SYNC/go-WAY-term): every
# computer then presses its key at the same moment. What each was shown
# afterwards (the result, an error) goes to SYNC/shown-WAY-STEP-N, a picture
# of each error box to SYNC/error-WAY-STEP-N-K.png, the program's output to
# SYNC/program-N.log.
source "$(dirname "$0")/../e2e/lib.sh"
program=$1
n=$2
sync=$3
shift 3

REC_BUTTON=(144 44)
SAVE_BUTTON=(92 76)
ERROR_TITLE=orfelik # an error box is titled with the program's name in lower case

e2e_start_x
# SDL's dummy sound device plays and records silence in real time: the
# sounds' files are what matters here, and a sound server per computer
# would cost an emulated machine more than the program itself.
export SDL_AUDIODRIVER=dummy

untitled_window() { e2e_untitled_box "$main"; }
wait_untitled() {
    local wid="" deadline=$((SECONDS + E2E_SLOWDOWN * $1))
    until wid=$(untitled_window); do
        ((SECONDS < deadline)) || e2e_fail "no input box after ${1}s"
        e2e_program_gone && e2e_fail "the program ended while waiting for an input box"
        sleep 0.1
    done
    echo "$wid"
}

# ready_then_go STEP: says this computer is ready for STEP, waits for the word.
ready_then_go() {
    : >"$sync/ready-$1-$n"
    local deadline=$((SECONDS + 300))
    until [ -e "$sync/go-$1" ]; do
        ((SECONDS < deadline)) || e2e_fail "no word to go on with $1"
        sleep 0.01
    done
    # When the key went, to tell how close together the computers were.
    date +%s.%N >"$sync/pressed-$1-$n"
}

window_closed() { ! e2e_output_has 'Map State: IsViewable' xwininfo -id "$1"; }

# picture WID FILE: a picture of the window. Bounded: ImageMagick's import
# grabs the X server while it works and, when the window closes under it,
# waits forever with the server still grabbed, which freezes the program too.
picture() { timeout 8 import -silent -display "$DISPLAY" -window "$1" "$2" 2>/dev/null; }

# box_kind WID: what a box titled with the program's name is, as its sign
# tells a learner: "error" for an error box (the red stop sign), "wait" for
# the box that says the log is busy and waits (a blue notice), "gone" when
# no picture could be taken (it closed meanwhile, or is to be looked at again).
box_kind() {
    local file="$E2E_TMP/box.png" red
    picture "$1" "$file" || { echo gone; return; }
    # Red pixels, per ten thousand: the stop sign has hundreds, the rest none.
    # (ImageMagick 7's -fx prints a word of its own first: the last line counts.)
    red=$(convert "$file" -fx 'r > 0.6 && g < 0.4 && b < 0.4' -format '%[fx:round(mean * 10000)]' info: |
        tail -n 1)
    if ((red > 20)); then echo error; else echo wait; fi
}

# outcome STEP SUCCESS_WINDOW TIMEOUT: after the key, waits until the window
# SUCCESS_WINDOW shows (and closes it) or, with no such window to wait for
# (an empty name), until nothing of the step is left up. Error boxes met on
# the way are closed and counted; the box that says another computer holds
# the file is waited out, as a learner would, never cancelled. Writes
# "shown: ..." to SYNC/shown-STEP-N.
outcome() {
    local step=$1 success=$2 timeout=$3 shown=() wid deadline waiting="" quiet_since=""
    deadline=$((SECONDS + timeout))
    while :; do
        if wid=$(e2e_find_window "$ERROR_TITLE") && [ -n "$wid" ]; then
            quiet_since=""
            if [ "$wid" = "$waiting" ]; then
                sleep 0.2
                ((SECONDS < deadline)) || { shown+=(nothing); break; }
                continue
            fi
            case $(box_kind "$wid") in
            gone)
                # Only the waiting box closes by itself.
                window_closed "$wid" && [[ " ${shown[*]} " != *" waited "* ]] && shown+=(waited)
                continue
                ;;
            wait)
                waiting=$wid
                shown+=(waited)
                e2e_log "a box says the file is busy: waiting"
                continue
                ;;
            esac
            shown+=(error)
            # Its text is only to be seen: the picture is kept for the report.
            cp "$E2E_TMP/box.png" "$sync/error-$step-$n-${#shown[@]}.png"
            e2e_log "an error box"
            e2e_key "$wid" Return
            # Another box of the same title may follow at once.
            e2e_wait_until 10 "the error box to close" window_closed "$wid"
            continue
        fi
        if [ -n "$success" ] && wid=$(e2e_find_window "$success") && [ -n "$wid" ]; then
            shown+=("$success")
            e2e_key "$wid" Return
            e2e_wait_gone "$success" 10
            break
        fi
        if [ -z "$success" ] && [ -z "$(e2e_find_window "Запись")" ]; then
            # The recorder closes before the term is saved: the save's boxes
            # (its wait for the lock, an error) come after it.
            [ -n "$quiet_since" ] || quiet_since=$SECONDS
            if ((SECONDS - quiet_since >= 2 * E2E_SLOWDOWN)); then
                shown+=(closed)
                break
            fi
        fi
        ((SECONDS < deadline)) || { shown+=(nothing); break; }
        e2e_program_gone && e2e_fail "the program ended after $step"
        sleep 0.05
    done
    echo "${shown[*]}" >"$sync/shown-$step-$n"
    e2e_log "$step: shown ${shown[*]}"
}

for way in "$@"; do
    folder=${CLASS_MOUNTS:-/mnt}/$way
    e2e_log "in $folder"
    e2e_run_program "$program" "$folder"
    main=$(e2e_wait_main 60)
    read -r _ menubar < <(e2e_client_size "$main")
    menubar=$((menubar - 34))

    # --- A learner's dictation -------------------------------------------------

    e2e_open_dictionary "$main" "$folder/Слово/Слово.ttt"
    e2e_key "$main" F2
    box=$(e2e_wait_window "СЛОВАРЬ" 30)
    e2e_type "$box" "кошка"
    e2e_key "$box" Return
    prompt=$(wait_untitled 30)
    # The default name is selected: typing replaces it.
    e2e_type "$prompt" "ученик $n"
    e2e_focus "$prompt"
    ready_then_go "$way-dictation"
    xdotool key Return
    outcome "$way-dictation" "Результат." 120

    # --- A teacher's new term --------------------------------------------------

    # A finished dictation leaves the window collapsed: the open button is
    # clicked, as the focus is elsewhere now.
    xdotool mousemove --window "$main" 16 $((menubar + 16)) click 1
    dialog=$(e2e_wait_window "Open" 20)
    e2e_key "$dialog" ctrl+a
    e2e_type "$dialog" "$folder/Звери/Звери.ttt"
    e2e_key "$dialog" Return
    e2e_wait_gone "Open" 20
    e2e_wait_height "$main" 300 20
    e2e_key "$main" F3
    box=$(wait_untitled 20)
    e2e_type "$box" "зверь$n"
    e2e_key "$box" Return
    rec=$(e2e_wait_window "Запись" 20)
    xdotool mousemove --window "$rec" "${REC_BUTTON[@]}" mousedown 1
    sleep 1
    xdotool mouseup 1
    xdotool mousemove --window "$rec" "${SAVE_BUTTON[@]}"
    ready_then_go "$way-term"
    xdotool click 1
    outcome "$way-term" "" 120

    e2e_key "$main" Escape
    e2e_wait_exit "$E2E_PROGRAM_PID" 20 || e2e_fail "the program ended with status $E2E_EXIT_STATUS"
    E2E_PROGRAM_PID=""
    # The program's own words (Qt's warnings among them) for the report.
    cp "$E2E_TMP/program.log" "$sync/program-$n.log"
done
