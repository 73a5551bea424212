# The buttons of each window's title bar on Wayland, where the program draws
# its frames itself: weston runs as a window of the private X server (whose
# keyboard and mouse it passes on), tells where each window is (its scene
# graph, --debug) and is photographed through the X server. The program's
# title bar puts its buttons at the right end, 20-pixel boxes 4 pixels apart;
# each box is read from the picture: the main window a minimize and a close
# box; About, the results window, the input boxes and the hard words window
# a close box alone; the reminder and the result dialog none. Then the
# buttons are used: About's close box closes it, the main window moves by its
# title and its minimize box minimizes it. Only the frame of the window that
# has the keyboard is drawn active.
#
# Built with another Qt than 6.4 the program has no frames of its own, and
# Qt draws its own (E2E_WAYLAND_FRAMES=qt, from the build): minimize,
# maximize and close on every window, 23 pixels apart, an active frame drawn
# as an inactive one. Their buttons and colours are not looked for there;
# About still closes by its close box and the main window moves by its
# title and minimizes by Qt's minimize box.
source "$(dirname "$0")/lib.sh"
program=$1
frames=${E2E_WAYLAND_FRAMES:-own}

command -v weston >/dev/null || e2e_skip "weston is not installed"
e2e_start_desktop
e2e_start_weston_on_x --use-pixman --debug
home=$(e2e_home)
e2e_dictionary "$home" d винегрет.wav cat

# views TITLE: "left top right bottom" of each window titled TITLE that weston
# shows (right and bottom just past the frame), one a line.
views() {
    local scene try
    for try in 1 2 3; do
        scene=$(timeout 10 weston-debug scene-graph 2>/dev/null) && [[ $scene == *"Output 0"* ]] && break
        sleep 0.2
    done
    [[ $scene == *"Output 0"* ]] || e2e_fail "weston told no scene graph"
    awk -v title="$1" '
        /top-level window/ { want = index($0, "top-level window '\''" title "'\'' of ") > 0; next }
        want && /position:/ { gsub(/[(),>]/, " "); print $2, $3, $5, $6; want = 0 }' <<<"$scene"
}
shown() { [ -n "$(views "$1")" ]; }
# wait_view TITLE: waits until a window titled TITLE shows, prints where.
wait_view() {
    e2e_wait_until 30 "a window \"$1\" on Wayland" shown "$1"
    sleep 0.5 # its first frames drawn
    views "$1" | head -n 1
}
wait_no_view() {
    gone() { ! shown "$1"; }
    e2e_wait_until 30 "the window \"$1\" to go" gone "$1"
}

# colour SHOT X Y: the pixel's colour as RRGGBB.
colour() { convert "$1" -crop "1x1+$2+$3" +repage -depth 8 txt:- | grep -o '#[0-9A-F]\{6\}' | head -n 1; }
# box SHOT X Y BAR: what the 20-pixel square at X,Y of the picture shows on a
# title bar of colour BAR: "none" unless its outline is drawn, else "close"
# (a cross through the middle), "maximize" (a square) or "minimize" (a line
# at the bottom).
box() {
    convert "$1" -crop "20x20+$2+$3" +repage -depth 8 txt:- | awk -v bar="$4" '
        function byte(hex, i,   digits) {
            digits = "0123456789ABCDEF"
            return 16 * (index(digits, substr(hex, 2 + 2 * i, 1)) - 1) + index(digits, substr(hex, 3 + 2 * i, 1)) - 1
        }
        function ink(hex,   i, d, a, b) {
            d = 0
            for (i = 0; i < 3; i++) {
                a = byte(hex, i); b = byte(bar, i)
                d += a > b ? a - b : b - a
            }
            return d > 90
        }
        /^[0-9]+,[0-9]+:/ {
            split($1, at, /[,:]/); x = at[1]; y = at[2]
            dark[x "," y] = ink($3)
        }
        END {
            for (i = 0; i < 20; i++) outline += dark[i ",0"] + dark[i ",19"] + dark["0," i] + dark["19," i]
            if (outline < 72) { print "none"; exit }
            if (dark["9,9"]) print "close"
            else if (dark["6,9"]) print "maximize"
            else if (dark["9,13"]) print "minimize"
            else print "unknown"
        }'
}
# buttons GEOMETRY: the buttons the window's title bar shows, from left
# to right (at most three, all that a title bar can hold).
buttons() {
    local left top right bottom shot bar found=() kind slot x
    read -r left top right bottom <<<"$1"
    shot=$(mktemp -p "$E2E_TMP" --suffix=.png frame-XXXX)
    import -window root "$shot"
    bar=$(colour "$shot" $((left + 1)) $((top + 1)))
    for slot in 0 1 2 3; do
        x=$((right - 27 - 24 * slot))
        ((x > left + 10)) || break
        kind=$(box "$shot" "$x" $((top + 3)) "$bar")
        [ "$kind" != none ] || break
        found=("$kind" "${found[@]}")
    done
    echo "${found[*]}"
}
# bar_colour GEOMETRY: the colour of the window's title bar now.
bar_colour() {
    local left top right bottom shot
    read -r left top right bottom <<<"$1"
    shot=$(mktemp -p "$E2E_TMP" --suffix=.png bar-XXXX)
    import -window root "$shot"
    colour "$shot" $((left + 1)) $((top + 1))
}
# has_buttons TITLE GEOMETRY BUTTONS...: the title bar shows exactly BUTTONS
# (looked at again for a few seconds, while the window may still be drawing).
has_buttons() {
    local title=$1 geometry=$2 shows deadline=$((SECONDS + 5))
    shift 2
    if [ "$frames" = qt ]; then
        e2e_log "$title shows Qt's own frame; the program's would have buttons [$*]"
        return 0
    fi
    until shows=$(buttons "$geometry") && [ "$shows" = "$*" ]; do
        ((SECONDS < deadline)) || e2e_fail "$title shows buttons [$shows] on Wayland, not [$*]"
        sleep 0.5
    done
    e2e_log "$title shows buttons [$shows]"
}
# press_until KEY TITLE: presses KEY every 2 seconds until a window TITLE shows
# (the compositor gives a new window the keyboard a moment after it shows).
press_until() {
    local key=$1 title=$2 deadline=$((SECONDS + 30))
    until shown "$title"; do
        ((SECONDS < deadline)) || e2e_fail "no window \"$title\" on Wayland after pressing $key"
        e2e_program_gone && e2e_fail "the program ended on Wayland"
        xdotool key "$key"
        sleep 2
    done
}

# point X Y: moves the pointer to X,Y and waits until weston has it there (its
# cursor is drawn there). weston on X follows the X pointer by its motion
# events; now and then it misses a move into its window, so the pointer
# comes in again from outside until weston sees it.
cursor_near() {
    timeout 10 weston-debug scene-graph 2>/dev/null | awk -v x="$1" -v y="$2" '
        /role wl_pointer-cursor/ { cursor = 1; next }
        cursor && /position:/ { gsub(/[(),>]/, " "); dx = $2 - x; dy = $3 - y; found = dx * dx + dy * dy < 40 * 40; exit }
        END { exit !found }'
}
point() {
    local try
    for try in 1 2 3 4 5; do
        xdotool mousemove --sync 1010 760
        sleep 0.1
        xdotool mousemove --sync "$1" "$2"
        sleep 0.1
        xdotool mousemove_relative 1 1 mousemove_relative -- -1 -1
        for _ in 1 2 3 4 5 6 7 8 9 10; do
            cursor_near "$1" "$2" && return 0
            sleep 0.1
        done
    done
    e2e_fail "weston's pointer did not come to $1,$2"
}

# activate: a click on the free end of the main window's menu bar gives it the
# keyboard.
activate() {
    local left top right bottom
    read -r left top right bottom < <(views "Орфелик")
    [ -n "$bottom" ] || e2e_fail "the main window is not shown"
    point $((right - 20)) $((top + 36))
    xdotool click 1
    sleep 0.5
}
# menu_until TITLE KEYS...: chooses from the main window's menu bar (Alt, then
# KEYS) until a window TITLE shows.
menu_until() {
    local title=$1 try
    shift
    for try in 1 2 3; do
        activate
        xdotool key alt
        sleep 0.3
        xdotool key "$@"
        for _ in {1..30}; do
            shown "$title" && return 0
            sleep 0.1
        done
    done
    e2e_fail "no window \"$title\" on Wayland from the menu"
}

# The protocol trace shows what is typed into a field (e2e_wayland_type).
WAYLAND_DEBUG=client e2e_run_program "$program" "$home"
main=$(wait_view "Орфелик")
e2e_log "the main window is at $main"
has_buttons "the main window" "$main" minimize close
# Clicked, the main window has the keyboard: its frame is drawn active.
activate
sleep 1
active=$(bar_colour "$main")
# has_the_keyboard WINDOW NAME: WINDOW's frame, and not the main window's, is
# drawn active.
has_the_keyboard() {
    if [ "$frames" = qt ]; then
        e2e_log "$2 has Qt's own frame, drawn alike active or not"
        return 0
    fi
    drawn_active() { [ "$(bar_colour "$1")" = "$active" ] && [ "$(bar_colour "$main")" != "$active" ]; }
    e2e_wait_until 5 "$2's frame drawn active and the main window's inactive" drawn_active "$1"
    e2e_log "$2's frame is drawn active, the main window's inactive"
}

# --- About, closed by its close box -----------------------------------------
menu_until "О программе" Left Return
about=$(wait_view "О программе")
has_buttons "About" "$about" close
has_the_keyboard "$about" "About"
read -r left top right bottom <<<"$about"
point $((right - 17)) $((top + 13))
xdotool click 1
wait_no_view "О программе"
e2e_log "About's close box closed it"

# --- The results window --------------------------------------------------------
menu_until "Результаты." Right Right Down Down Return
has_buttons "the results window" "$(wait_view "Результаты.")" close
xdotool key Escape
wait_no_view "Результаты."

# --- A dictation: the input box, the reminder, the name box, the result dialog ----
activate
press_until space "Open"
sleep 1
e2e_wayland_type "$home/d/d.ttt"
xdotool key Return
wait_no_view "Open"
press_until F2 "СЛОВАРЬ"
box=$(wait_view "СЛОВАРЬ")
has_buttons "the input box" "$box" close
has_the_keyboard "$box" "the input box"
answer() {
    shown "СЛОВАРЬ" || wait_view "СЛОВАРЬ" >/dev/null
    e2e_wayland_type "$1"
    xdotool key Return
    sleep 1
}
answer x
answer x
reminder=$(wait_view "Запомни!!!")
has_buttons "the reminder" "$reminder"
has_the_keyboard "$reminder" "the reminder"
xdotool key Return
wait_no_view "Запомни!!!"
answer cat
answer cat
# The name box is titled as the main window is.
names() { [ "$(views "Орфелик" | wc -l)" -gt 1 ]; }
e2e_wait_until 30 "the name box" names
sleep 0.5
name=$(views "Орфелик" | grep -vxF "$main" | head -n 1)
has_buttons "the name box" "$name" close
xdotool key Return
result=$(wait_view "Результат.")
has_buttons "the result dialog" "$result"
has_the_keyboard "$result" "the result dialog"
xdotool key Return
wait_no_view "Результат."

# --- The hard words window: Тест → Трудные слова --------------------------------------
menu_until "Трудные слова" Right Right Down Up Return
has_buttons "the hard words window" "$(wait_view "Трудные слова")" close
xdotool key Escape
wait_no_view "Трудные слова"

# --- The main window moves by its title, and its minimize box minimizes it --------
read -r left top right bottom < <(views "Орфелик")
point $((left + 60)) $((top + 13))
xdotool mousedown 1
sleep 0.3
xdotool mousemove_relative 50 30
sleep 0.3
xdotool mousemove_relative 50 30 mouseup 1
moved="$((left + 100)) $((top + 60)) $((right + 100)) $((bottom + 60))"
at_moved() { [ "$(views "Орфелик")" = "$moved" ]; }
e2e_wait_until 10 "the main window to move by its title from $left,$top to $moved" at_moved
e2e_log "the main window moved by its title"
read -r left top right bottom <<<"$moved"
if [ "$frames" = qt ]; then
    point $((right - 63)) $((top + 13))
else
    point $((right - 41)) $((top + 13))
fi
xdotool click 1
wait_no_view "Орфелик"
e2e_log "the main window's minimize box minimized it"
e2e_alive "$E2E_PROGRAM_PID" || e2e_fail "the program ended when minimized"
