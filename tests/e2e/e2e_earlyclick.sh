# A command in the first moments after start runs as usual: with the pointer
# already on the toolbar's results button, the program is started while the
# button is clicked again and again, from before the window shows until the
# results window comes; no error box is ever shown. Several starts, since the
# moment is short.
source "$(dirname "$0")/lib.sh"
program=$1
rounds=${E2E_ROUNDS:-6}

e2e_start_desktop
home=$(e2e_home)

error_box() { [ -n "$(e2e_find_window "Orfelik")" ]; }

# Where the button will be: the client area's place and the menu bar's
# height, read from a first start.
e2e_run_program "$program" "$home"
main=$(e2e_wait_main 60)
info=$(xwininfo -id "$main")
x=$(awk '/Absolute upper-left X:/ {print $4}' <<<"$info")
y=$(awk '/Absolute upper-left Y:/ {print $4}' <<<"$info")
read -r _ client_height < <(e2e_client_size "$main")
menu_bar=$((client_height - 34))
e2e_key "$main" Escape
e2e_wait_exit "$E2E_PROGRAM_PID" 30 || e2e_fail "the program ended with status $E2E_EXIT_STATUS"
# "Результаты теста": 25×25 at 200,4 in the toolbar below the menu bar.
xdotool mousemove $((x + 212)) $((y + menu_bar + 16))

for ((round = 1; round <= rounds; round++)); do
    e2e_spawn xdotool click --repeat 5000 --delay 2 1
    clicker=$E2E_LAST_PID
    e2e_run_program "$program" "$home"
    deadline=$((SECONDS + 60))
    until top=$(e2e_find_window "Результаты.") && [ -n "$top" ]; do
        ! error_box || e2e_fail "start $round: an error box came instead of the results window"
        ((SECONDS < deadline)) || e2e_fail "start $round: no results window after 60s"
        sleep 0.05
    done
    e2e_stop "$clicker"
    ! error_box || e2e_fail "start $round: an error box came with the results window"
    e2e_key "$top" Escape
    e2e_wait_gone "Результаты." 20
    ! error_box || e2e_fail "start $round: an error box came after the results window"
    main=$(e2e_wait_window "Орфелик" 20)
    e2e_key "$main" Escape
    e2e_wait_exit "$E2E_PROGRAM_PID" 30 || e2e_fail "the program ended with status $E2E_EXIT_STATUS"
    e2e_log "start $round: the early click showed the results window"
done
