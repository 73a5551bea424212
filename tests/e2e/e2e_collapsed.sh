# Collapsed, the main window shows no word: during a dictation, with a term
# selected before it began, nothing of the term list shows below the toolbar
# (on the bare X server the collapsed height of 76 would leave a strip of
# it), and the window keeps its collapsed outer height.
source "$(dirname "$0")/lib.sh"
program=$1

e2e_start_desktop
home=$(e2e_home)
e2e_dictionary "$home" Два винегрет.wav кот пёс

# below_toolbar_colours WID: the number of colours in the client area below
# the menu bar and the 33-pixel toolbar; 0 when nothing is left there.
below_toolbar_colours() {
    local shot="$E2E_TMP/main-$RANDOM.png" width height top
    read -r width height < <(e2e_client_size "$1")
    top=$((menu_bar + 33))
    ((height > top)) || { echo 0; return; }
    import -window "$1" "$shot" 2>/dev/null || return 1
    convert "$shot" -crop "${width}x$((height - top))+0+$top" +repage -format %k info:
}

e2e_run_program "$program" "$home"
main=$(e2e_wait_main 60)
read -r _ client_height < <(e2e_client_size "$main")
menu_bar=$((client_height - 34))
e2e_open_dictionary "$main" "$home/Два/Два.ttt"
# A term selected (and played) before the test: Tab to the list, Down.
e2e_key "$main" Tab Tab Tab Tab Tab Tab Tab Tab
e2e_key "$main" F2
box=$(e2e_wait_window "СЛОВАРЬ" 30)
e2e_wait_height "$main" "$(e2e_collapsed_height)" 10
colours=$(below_toolbar_colours "$main")
e2e_log "collapsed during the dictation: $colours colours below the toolbar"
((colours <= 1)) || e2e_fail "the collapsed window shows the term list below its toolbar"
e2e_key "$box" Escape
box=$(e2e_wait_window "СЛОВАРЬ" 30)
e2e_type "$box" 0
e2e_key "$box" Return
e2e_wait_height "$main" 300 20
colours=$(below_toolbar_colours "$main")
((colours > 1)) || e2e_fail "the expanded window shows no term list"
e2e_key "$main" Escape
e2e_wait_exit "$E2E_PROGRAM_PID" 30 || e2e_fail "the program ended with status $E2E_EXIT_STATUS"
