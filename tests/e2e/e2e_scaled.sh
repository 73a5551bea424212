# At twice the scale on a 1280x800 screen (a 640x400 desktop for the program)
# the windows the program places itself still lie inside the screen: the main
# window, the results window and the About window.
E2E_SCREEN=1280x800
source "$(dirname "$0")/lib.sh"
program=$1
export QT_SCALE_FACTOR=2

e2e_start_desktop
home=$(e2e_home)

# inside WID NAME: the window's outer rectangle lies inside the screen.
inside() {
    local x y w h
    read -r x y w h < <(e2e_outer_geometry "$1")
    e2e_log "$2: outer ${w}x${h} at $x,$y"
    ((x >= 0 && y >= 0 && x + w <= 1280 && y + h <= 800)) ||
        e2e_fail "$2 at $x,$y ${w}x${h} extends past the 1280x800 screen"
}

e2e_run_program "$program" "$home"
main=$(e2e_wait_main 60)
inside "$main" "the main window"

e2e_key "$main" alt
e2e_key "$main" Right Right Down Down Return
top=$(e2e_wait_window "Результаты." 20)
[ -z "$E2E_WM" ] || e2e_wait_until 10 "the frame of the results window" e2e_framed "$top"
inside "$top" "the results window"
e2e_key "$top" Escape
e2e_wait_gone "Результаты." 20

e2e_key "$main" alt
e2e_key "$main" Left Return
about=$(e2e_wait_window "О программе" 20)
[ -z "$E2E_WM" ] || e2e_wait_until 10 "the frame of About" e2e_framed "$about"
inside "$about" "About"
e2e_key "$about" Return
e2e_wait_gone "О программе" 20

e2e_key "$main" Escape
e2e_wait_exit "$E2E_PROGRAM_PID" 30 || e2e_fail "the program ended with status $E2E_EXIT_STATUS"
e2e_log "the program ended with status 0"
