# A smoke test on Wayland: under weston's headless back end the program starts
# on Qt's Wayland platform, opens its main window "Орфелик" (seen in the
# Wayland protocol trace: the toplevel gets its title and a first frame is
# drawn) and keeps running. The headless compositor has no seat, so nothing
# can be typed or clicked here; the other e2e tests drive the program on X11.
source "$(dirname "$0")/lib.sh"
program=$1

if ! e2e_start_weston; then
    e2e_log "SKIPPED: $E2E_WESTON_FAILURE"
    exit 0
fi
e2e_start_sound
home=$(e2e_home)

# Qt 6.4 crashes in a compositor without a seat unless it uses the compose
# input method (real desktops have a seat).
export QT_IM_MODULE=compose WAYLAND_DEBUG=client
e2e_run_program "$program" "$home"

# toplevel_titled: the trace shows the main window's toplevel with its title
# and, after the compositor's configure, a buffer attached to a surface.
toplevel_titled() {
    grep -aq 'xdg_toplevel@[0-9]*\.set_title("Орфелик")' "$E2E_TMP/program.log" &&
        grep -aq 'xdg_toplevel@[0-9]*\.configure(' "$E2E_TMP/program.log" &&
        grep -aq 'wl_surface@[0-9]*\.attach(wl_buffer@' "$E2E_TMP/program.log"
}
deadline=$((SECONDS + 60))
until toplevel_titled; do
    e2e_program_gone && e2e_fail "the program ended on Wayland before its window showed"
    ((SECONDS < deadline)) || e2e_fail "no window \"Орфелик\" on Wayland after 60s"
    sleep 0.1
done
e2e_log "the main window is shown on Wayland"

# Still running a moment later: the window's first frames did not crash it.
until_time=$((SECONDS + 2))
while ((SECONDS < until_time)); do
    e2e_program_gone && e2e_fail "the program ended on Wayland after its window showed"
    sleep 0.1
done
e2e_stop "$E2E_PROGRAM_PID"
e2e_log "the program ran on Wayland"
