# Collapsed, the main window shows no word and is 76 pixels tall outside: at
# start, and during a dictation, with a term selected before it began,
# nothing of the term list shows below the toolbar (on the bare X server the
# collapsed height of 76 would leave a strip of it). Under a window manager
# the window is 76 tall outside, frame included, at start and collapsed,
# also where the frame is thicker than the 76 pixels allow for (openbox: the
# toolbar gives up a line of its bottom margin); on the bare X server it
# starts with the 34 pixels drawn below the menu bar.
source "$(dirname "$0")/lib.sh"
program=$1

e2e_start_desktop
home=$(e2e_home)
e2e_dictionary "$home" Два винегрет.wav кот пёс

# pixel_colour WID X Y: the colour of the client area's pixel X,Y.
pixel_colour() {
    local shot="$E2E_TMP/main-$RANDOM.png"
    import -window "$1" "$shot" 2>/dev/null || return 1
    convert "$shot" -crop "1x1+$2+$3" +repage -depth 8 txt:- | awk 'NR == 2 {print $3}'
}
# list_rows WID COLOUR: how many pixels of the client area's bottom three
# rows have the term list's COLOUR (a strip of the list fills a row; the
# toolbar's bevel has a light pixel or two).
list_rows() {
    local shot="$E2E_TMP/main-$RANDOM.png" width height
    read -r width height < <(e2e_client_size "$1")
    import -window "$1" "$shot" 2>/dev/null || return 1
    convert "$shot" -crop "${width}x3+0+$((height - 3))" +repage -depth 8 txt:- |
        awk -v c="$2" 'NR > 1 && $3 == c {n++} END {print n + 0}'
}
# outer_height_is WID HEIGHT WHEN
outer_height_is() {
    local h
    h=$(e2e_window_height "$1")
    e2e_log "$3: the main window is ${h}px tall outside, client $(e2e_client_size "$1")"
    ((h == $2)) || e2e_fail "$3 the main window is ${h}px tall outside, not $2px"
}

e2e_run_program "$program" "$home"
main=$(e2e_wait_main 60)
if [ -n "$E2E_WM" ]; then
    # A frame told only once the window shows (fluxbox) is allowed for a
    # moment later.
    e2e_wait_height "$main" 76 10
    outer_height_is "$main" 76 "at start"
else
    read -r _ client_height < <(e2e_client_size "$main")
    e2e_log "at start: client height $client_height, the menu bar and 34"
fi
e2e_open_dictionary "$main" "$home/Два/Два.ttt"
read -r width height < <(e2e_client_size "$main")
list=$(pixel_colour "$main" $((width / 2)) $((height - 4)))
e2e_log "the term list's colour: $list"
# A term selected (and played) before the test: Tab to the list, Down.
e2e_key "$main" Tab Tab Tab Tab Tab Tab Tab Tab
e2e_key "$main" F2
box=$(e2e_wait_window "СЛОВАРЬ" 30)
e2e_wait_height "$main" 76 10
outer_height_is "$main" 76 "collapsed during the dictation"
shown=$(list_rows "$main" "$list")
e2e_log "collapsed during the dictation: $shown pixels of the list's colour at the bottom"
((shown < width / 2)) || e2e_fail "the collapsed window shows the term list below its toolbar"
e2e_key "$box" Escape
box=$(e2e_wait_window "СЛОВАРЬ" 30)
e2e_type "$box" 0
e2e_key "$box" Return
e2e_wait_height "$main" 300 20
shown=$(list_rows "$main" "$list")
((shown >= width / 2)) || e2e_fail "the expanded window shows no term list"
e2e_key "$main" Escape
e2e_wait_exit "$E2E_PROGRAM_PID" 30 || e2e_fail "the program ended with status $E2E_EXIT_STATUS"
