# The windows centred on the screen stay centred through a session, as outer
# windows, frame included: two dictations in one session, each with an input
# box, a reminder and the learner's name box; a warning and an error box; the
# About window. The reminder is centred at its first showing and comes back
# to where it was at each later one: in the second dictation it is centred
# still, also when the program last heard of another place for it; moved by
# the user then, it comes back there in a third.
# Centred is against the work area (fluxbox keeps a toolbar at the bottom),
# to the pixel (an odd difference leaves one more on one side).
source "$(dirname "$0")/lib.sh"
program=$1

e2e_start_desktop
home=$(e2e_home)
e2e_dictionary "$home" Одно винегрет.wav я
# A word without its recording: the dictation warns, in two lines.
e2e_dictionary "$home" Немое - "длинноедлинноедлинноедлинноедлинноедлинноедлинноеслово"

framed() { [ -z "$E2E_WM" ] || e2e_framed "$1"; }
# centred WID NAME: once framed, the window comes to be centred within a few
# seconds (a frame told only once the window shows moves it once more).
centred() {
    local deadline
    e2e_wait_until 10 "the frame of $2" framed "$1"
    deadline=$((SECONDS + 5 * E2E_SLOWDOWN))
    until e2e_centred "$1"; do
        ((SECONDS < deadline)) ||
            e2e_fail "$2 at $(e2e_outer_geometry "$1") (frame $(e2e_frame_extents "$1"), work area $(e2e_work_area)) is not centred"
        sleep 0.05
    done
    e2e_log "$2: centred at $(e2e_outer_geometry "$1")"
}

# stale_notice WID: sends the window a window manager's notice that it lies
# at the corner of the screen (a synthetic ConfigureNotify, which toolkits
# take as the truth) while it stays where it is: a notice out of date, as
# openbox's can be when read while it still frames a window. Built on the
# spot with the compiler and the Xlib headers the program is built with.
stale_notice() {
    local tool="$E2E_TMP/stale-notice"
    if [ ! -x "$tool" ]; then
        cc -x c -o "$tool" - -lX11 <<'EOC' || e2e_fail "cannot build the notice sender"
#include <X11/Xlib.h>
#include <stdlib.h>
int main(int argc, char** argv)
{
    Display* display = XOpenDisplay(NULL);
    XWindowAttributes attributes;
    if (argc != 2 || !display)
        return 1;
    Window window = strtoul(argv[1], NULL, 0);
    if (!XGetWindowAttributes(display, window, &attributes))
        return 1;
    XEvent event = {0};
    event.xconfigure.type = ConfigureNotify;
    event.xconfigure.event = window;
    event.xconfigure.window = window;
    event.xconfigure.width = attributes.width;
    event.xconfigure.height = attributes.height;
    XSendEvent(display, window, False, StructureNotifyMask, &event);
    XSync(display, False);
    return 0;
}
EOC
    fi
    "$tool" "$1" || e2e_fail "cannot send the notice to window $1"
}

# at WID X Y: the window's frame has its top left corner at X,Y.
at() { local x y; read -r x y _ < <(e2e_outer_geometry "$1"); [ "$x $y" = "$2 $3" ]; }

# dictation N [CHECK ARGS...]: a dictation of "Одно": a wrong answer, a
# second one and the reminder (which passes CHECK ARGS..., centred by
# default), the word right twice, the name, the result. Sets reminder.
dictation() {
    local n=$1 box name result
    e2e_open_dictionary "$main" "$home/Одно/Одно.ttt"
    e2e_key "$main" F2
    box=$(e2e_wait_window "СЛОВАРЬ" 30)
    centred "$box" "the input box of dictation $n"
    e2e_answer "ъъ"
    e2e_answer "ъъ"
    reminder=$(e2e_wait_window "Запомни!!!" 20)
    if (($# > 1)); then
        e2e_wait_until 10 "the reminder of dictation $n to pass ${*:2}" "${@:2}" "$reminder"
        e2e_log "the reminder of dictation $n: at $(e2e_outer_geometry "$reminder")"
    else
        centred "$reminder" "the reminder of dictation $n"
    fi
    ((n != 1)) || stale_notice "$reminder"
    ((n != 2)) || move_reminder
    e2e_key "$reminder" Return
    e2e_wait_gone "Запомни!!!" 10
    e2e_answer я
    e2e_answer я
    until name=$(e2e_untitled_box "$main"); do
        e2e_program_gone && e2e_fail "the program ended before the name box"
        sleep 0.1
    done
    centred "$name" "the name box of dictation $n"
    e2e_key "$name" Return
    result=$(e2e_wait_window "Результат." 20)
    e2e_key "$result" Return
    e2e_wait_gone "Результат." 10
}

# move_reminder: the user moves the reminder of the second dictation to the
# top left quarter of the screen, as the window manager moves a dragged
# window (xdotool asks for the client's place; outer_place is then read).
move_reminder() {
    local x y
    read -r x y _ < <(e2e_outer_geometry "$reminder")
    xdotool windowmove --sync "$reminder" 100 80 2>/dev/null || true
    e2e_wait_until 10 "the reminder to move" moved_from "$x" "$y"
    read -r moved_x moved_y _ < <(e2e_outer_geometry "$reminder")
    e2e_log "the reminder moved to $moved_x,$moved_y"
}
moved_from() { ! at "$reminder" "$1" "$2"; }
at_moved_place() { at "$1" "$moved_x" "$moved_y"; }

e2e_run_program "$program" "$home"
main=$(e2e_wait_main 60)
dictation 1
dictation 2
# Moved by the user, the reminder comes back where it was left.
dictation 3 at_moved_place

# The warning of a word that cannot be heard; the dictation then goes on to
# the name box.
e2e_open_dictionary "$main" "$home/Немое/Немое.ttt"
e2e_key "$main" F2
warning=$(e2e_wait_window "Warning" 30)
centred "$warning" "the warning"
e2e_key "$warning" Return
e2e_wait_gone "Warning" 10
until name=$(e2e_untitled_box "$main"); do
    e2e_program_gone && e2e_fail "the program ended before the name box"
    sleep 0.1
done
e2e_key "$name" Return
result=$(e2e_wait_window "Результат." 20)
e2e_key "$result" Return
e2e_wait_gone "Результат." 10

# The error box of a dictionary that cannot be opened (one in a folder that
# is there: the open dialog takes the name).
e2e_key "$main" space
dialog=$(e2e_wait_window "Open" 30)
e2e_key "$dialog" ctrl+a
e2e_type "$dialog" "$home/Нет.ttt"
e2e_key "$dialog" Return
error=$(e2e_wait_window "Orfelik" 30)
centred "$error" "the error box"
e2e_key "$error" Return
e2e_wait_gone "Orfelik" 10

e2e_key "$main" alt
e2e_key "$main" Left Return
about=$(e2e_wait_window "О программе" 20)
centred "$about" "About"
e2e_key "$about" Return
e2e_wait_gone "О программе" 20

e2e_key "$main" Escape
e2e_wait_exit "$E2E_PROGRAM_PID" 30 || e2e_fail "the program ended with status $E2E_EXIT_STATUS"
e2e_log "every centred window was centred, the reminder in both dictations"
