# The first steps of every session: the program starts collapsed, Space on the
# focused open button shows the open dialog, a typed dictionary path opens the
# dictionary and expands the window, Esc ends the program cleanly.
source "$(dirname "$0")/lib.sh"
program=$1

e2e_start_desktop

home=$(e2e_home)
# A dictionary as the program keeps it: Windows-1251, CR LF.
e2e_dictionary "$home" Слова - кошка собака
[ "$(od -An -tx1 -N2 "$home/Слова/Слова.ttt" | tr -d ' ')" = "eaee" ] || e2e_fail "the dictionary is not Windows-1251"

e2e_run_program "$program" "$home"
main=$(e2e_wait_main 60)

# The width is the client area's, the height the outer one, frame included.
read -r width _ < <(e2e_client_size "$main")
height=$(e2e_window_height "$main")
e2e_log "main window $main: ${width}x${height}"
((width == 342)) || e2e_fail "the main window is ${width}px wide, not 342px"
((height <= 100)) || e2e_fail "the main window starts ${height}px tall, not collapsed"

# The open button has the focus: Space opens the dictionary dialog, Qt's own
# file dialog, titled "Open" in the C.UTF-8 locale the tests run in.
e2e_key "$main" space
dialog=$(e2e_wait_window "Open" 30)
# Opening collapses the window first.
e2e_wait_height "$main" "$(e2e_collapsed_height)" 10

# The dialog's file name field has the focus.
e2e_type "$dialog" "$home/Слова/Слова.ttt"
e2e_key "$dialog" Return
e2e_wait_gone "Open" 30
e2e_wait_height "$main" 300 30
e2e_log "the dictionary is open, the window is 300px tall"

e2e_key "$main" Escape
e2e_wait_exit "$E2E_PROGRAM_PID" 30 || e2e_fail "the program ended with status $E2E_EXIT_STATUS"
e2e_wait_gone "Орфелик" 5
e2e_log "the program ended with status 0"
