# Shared helpers of the end-to-end tests; every tests/e2e/e2e_*.sh sources it.
#
# A test gets its own temporary folder, its own X server (Xvfb on a display
# number the server picks itself), its own PulseAudio with a virtual speaker
# and a virtual microphone, and a throw-away home folder for the program.
# Everything is stopped and removed when the test's shell exits; on failure
# the temporary folder is kept (screenshots, logs) and its path printed.
#
# Waiting is always for a condition with a deadline (e2e_wait_until), never a
# fixed pause. E2E_SLOWDOWN (a whole number, 1 by default) stretches every
# deadline, for a much slower machine (a virtual one without KVM).
#
# E2E_WM=openbox (or fluxbox) runs that window manager in the private X server, so
# the windows get frames and the manager's placement; sizes are then read as
# outer sizes, frame included. E2E_LANG (e.g. ru_RU.UTF-8) sets the locale the
# program runs in (C.UTF-8 by default); the tools always run in C.UTF-8, so
# their output reads the same.
#
# Functions that print a value (e2e_home, e2e_wait_window, e2e_window_height) are
# called as `x=$(...)`; never as `local x=$(...)`, which would hide a failure.

set -euo pipefail

E2E_NAME=$(basename "${0%.sh}")
E2E_TMP=$(mktemp -d "${TMPDIR:-/tmp}/orfelik-$E2E_NAME.XXXXXX")
E2E_FAILED=0
E2E_PIDS=()          # every background process we started, stopped in reverse order
E2E_PROGRAM_PID=""
E2E_LISTEN_PID=""
E2E_PULSE_PID=""
E2E_SHOTS=0
E2E_QPA=xcb          # Qt's platform for the program: xcb, or wayland after e2e_start_weston
E2E_SLOWDOWN=${E2E_SLOWDOWN:-1}

# The program and the tools must never reach the session of the user who runs
# the tests: no desktop display, no desktop sound server, no session bus (an
# unset bus address would let libdbus autolaunch a daemon that outlives us).
unset WAYLAND_DISPLAY PULSE_SERVER PULSE_SINK PULSE_SOURCE SESSION_MANAGER
export DISPLAY=""
export DBUS_SESSION_BUS_ADDRESS="unix:path=$E2E_TMP/no-session-bus"
export NO_AT_BRIDGE=1
E2E_WM=${E2E_WM:-}
E2E_LANG=${E2E_LANG:-C.UTF-8}
export LANG=C.UTF-8 LC_ALL=C.UTF-8
# LANGUAGE would still translate the tools' messages that the tests read.
unset LANGUAGE
export XDG_RUNTIME_DIR="$E2E_TMP/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

e2e_log() { printf '[%s %s] %s\n' "$E2E_NAME" "$(date +%T.%3N)" "$*" >&2; }
# The test's own standard error, for a failure found where stderr is hidden.
exec {E2E_STDERR}>&2

# Starts a command in the background, killed with SIGTERM should this shell die
# without running its traps (ctest's timeout kills with SIGKILL). Sets E2E_LAST_PID.
# Must run in the test's own shell, not in $(...): the process would belong to
# the subshell and die with it.
e2e_spawn() {
    ((BASH_SUBSHELL == 0)) || e2e_fail "$1 must be started from the test's shell, not a subshell"
    setpriv --pdeathsig TERM -- "$@" &
    E2E_LAST_PID=$!
    E2E_PIDS+=("$E2E_LAST_PID")
}

# e2e_alive PID: the process runs (a zombie waiting to be reaped does not count).
e2e_alive() {
    local stat
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
    # The state follows the command name, which is in parentheses.
    [[ ${stat##*) } != Z* ]]
}

# e2e_stop PID: SIGTERM, then SIGKILL after 5 s; reaps it.
e2e_stop() {
    local pid=$1 deadline=$((SECONDS + E2E_SLOWDOWN * 5))
    kill -TERM "$pid" 2>/dev/null || return 0
    while e2e_alive "$pid" && ((SECONDS < deadline)); do sleep 0.05; done
    e2e_alive "$pid" && kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null || true
}

e2e_cleanup() {
    local status=$?
    ((status == 0 || status == E2E_SKIPPED)) || E2E_FAILED=1
    trap - EXIT INT TERM
    local i
    for ((i = ${#E2E_PIDS[@]} - 1; i >= 0; i--)); do e2e_stop "${E2E_PIDS[i]}"; done
    if ((E2E_FAILED)); then
        if [ -s "$E2E_TMP/program.log" ]; then
            e2e_log "program output (last 40 lines):"
            tail -n 40 "$E2E_TMP/program.log" >&2
        fi
        rm -rf "$XDG_RUNTIME_DIR"
        e2e_log "FAILED; screenshots and logs kept in $E2E_TMP"
    else
        rm -rf "$E2E_TMP"
    fi
    exit "$status"
}
trap e2e_cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# e2e_screenshot [LABEL]: saves the whole screen, prints the file's path.
e2e_screenshot() {
    E2E_SHOTS=$((E2E_SHOTS + 1))
    local file="$E2E_TMP/screen-$E2E_SHOTS${1:+-$1}.png"
    if [ -n "$DISPLAY" ] && import -display "$DISPLAY" -window root "$file" 2>/dev/null; then
        echo "$file"
    else
        echo "(no screenshot)"
    fi
}

# e2e_skip REASON: the test cannot run here; ctest counts it as skipped
# (SKIP_RETURN_CODE) and scripts/test prints the reason.
E2E_SKIPPED=77
e2e_skip() {
    e2e_log "SKIPPED: $*"
    exit "$E2E_SKIPPED"
}

# e2e_fail MESSAGE: screenshot, message, exit 1.
e2e_fail() {
    E2E_FAILED=1
    e2e_log "FAIL: $*"
    e2e_log "screenshot: $(e2e_screenshot fail)"
    exit 1
}

# e2e_output_has PATTERN COMMAND...: COMMAND's output has a line matching the
# extended regular expression PATTERN. (A pipe into grep -q would fail under
# pipefail whenever grep stops reading early.)
e2e_output_has() {
    local pattern=$1 output
    shift
    output=$("$@") || return 1
    grep -Eq -- "$pattern" <<<"$output"
}

# e2e_file_larger FILE BYTES: FILE exists and is larger than BYTES.
e2e_file_larger() { [ -f "$1" ] && (($(stat -c %s "$1") > $2)); }

# e2e_wait_until TIMEOUT DESCRIPTION COMMAND...: polls COMMAND until it
# succeeds; fails the test after TIMEOUT seconds. COMMAND's arguments are
# expanded once, at the call: put a changing condition in a function.
e2e_wait_until() {
    local timeout=$1 what=$2
    shift 2
    local deadline=$((SECONDS + E2E_SLOWDOWN * timeout))
    until "$@" >/dev/null 2>&1; do
        ((SECONDS < deadline)) || e2e_fail "timed out after ${timeout}s waiting for $what"
        sleep 0.1
    done
}

# --- X server -----------------------------------------------------------------

# e2e_start_x: Xvfb on a free display, 1024x768x24 (or E2E_SCREEN, e.g.
# 1280x800), with a private cookie, and the window manager E2E_WM if one is
# set. Exports DISPLAY and XAUTHORITY.
e2e_start_x() {
    export XAUTHORITY="$E2E_TMP/Xauthority"
    local cookie
    cookie=$(mcookie)
    # The server loads every cookie of the file whatever its display number;
    # the number is not known yet, the client entry follows once it is.
    : >"$XAUTHORITY"
    xauth -q -f "$XAUTHORITY" add :0 . "$cookie"
    local displayfile="$E2E_TMP/display"
    : >"$displayfile"
    # -displayfd: the server takes the first free display itself and writes its
    # number, so runs side by side cannot race for one.
    e2e_spawn Xvfb -displayfd 3 -screen 0 "${E2E_SCREEN:-1024x768}x24" -nolisten tcp -noreset \
        -auth "$XAUTHORITY" 3>"$displayfile" 2>"$E2E_TMP/xvfb.log"
    local xvfb=$E2E_LAST_PID deadline=$((SECONDS + E2E_SLOWDOWN * 20))
    until grep -q '^[0-9]' "$displayfile"; do
        e2e_alive "$xvfb" || { cat "$E2E_TMP/xvfb.log" >&2; e2e_fail "Xvfb did not start"; }
        ((SECONDS < deadline)) || e2e_fail "Xvfb did not report its display"
        sleep 0.05
    done
    export DISPLAY=":$(head -n 1 "$displayfile")"
    xauth -q -f "$XAUTHORITY" add "$DISPLAY" . "$cookie"
    e2e_wait_until 20 "the X server on $DISPLAY to answer" xdpyinfo
    export QT_QPA_PLATFORM=xcb
    e2e_log "X server on $DISPLAY"
    [ -z "$E2E_WM" ] || e2e_start_wm "$E2E_WM"
}

# The window manager announces itself with a check window on the root window.
e2e_wm_running() { e2e_output_has '_NET_SUPPORTING_WM_CHECK\(WINDOW\): window id' xprop -root _NET_SUPPORTING_WM_CHECK; }

# e2e_start_wm [NAME]: starts the window manager NAME (openbox, the default,
# or fluxbox) with its default configuration and waits until it manages the
# screen; does nothing when a manager runs already.
e2e_start_wm() {
    e2e_wm_running && return 0
    case ${1:-openbox} in
    openbox)
        # Its own configuration folder, so no user's settings are read.
        mkdir -p "$E2E_TMP/config"
        XDG_CONFIG_HOME="$E2E_TMP/config" e2e_spawn openbox --sm-disable >"$E2E_TMP/wm.log" 2>&1
        ;;
    fluxbox)
        # fluxbox writes its settings into ~/.fluxbox: a home of its own.
        mkdir -p "$E2E_TMP/wm-home"
        HOME="$E2E_TMP/wm-home" e2e_spawn fluxbox >"$E2E_TMP/wm.log" 2>&1
        ;;
    *) e2e_fail "unknown window manager $1" ;;
    esac
    local wm=$E2E_LAST_PID deadline=$((SECONDS + E2E_SLOWDOWN * 20))
    until e2e_wm_running; do
        e2e_alive "$wm" || { cat "$E2E_TMP/wm.log" >&2; e2e_fail "${1:-openbox} did not start"; }
        ((SECONDS < deadline)) || e2e_fail "${1:-openbox} does not manage the screen"
        sleep 0.1
    done
    e2e_log "window manager ${1:-openbox}"
}

# --- Wayland compositor ----------------------------------------------------------

# e2e_start_weston: weston with its headless back end (no screen, no seat) on
# a private socket; the program then runs on Qt's Wayland platform. Exports
# WAYLAND_DISPLAY. Returns 1, with the reason in E2E_WESTON_FAILURE, when
# weston cannot run here.
e2e_start_weston() {
    command -v weston >/dev/null || { E2E_WESTON_FAILURE="weston is not installed"; return 1; }
    local socket="orfelik-e2e-$$"
    e2e_spawn weston --backend=headless-backend.so --socket="$socket" --idle-time=0 \
        --no-config >"$E2E_TMP/weston.log" 2>&1
    local weston=$E2E_LAST_PID deadline=$((SECONDS + E2E_SLOWDOWN * 20))
    until [ -S "$XDG_RUNTIME_DIR/$socket" ]; do
        if ! e2e_alive "$weston" || ((SECONDS >= deadline)); then
            E2E_WESTON_FAILURE="weston did not start: $(tail -n 3 "$E2E_TMP/weston.log")"
            return 1
        fi
        sleep 0.05
    done
    export WAYLAND_DISPLAY=$socket
    E2E_QPA=wayland
    e2e_log "weston on $WAYLAND_DISPLAY"
}

# e2e_start_weston_on_x [OPTION...]: weston as a 1000x740 window of the private
# X server (e2e_start_x first), which passes the X server's keyboard and
# pointer on to it; weston's own OPTIONs follow. Exports WAYLAND_DISPLAY.
e2e_start_weston_on_x() {
    local socket="orfelik-e2e-x11-$$"
    e2e_spawn weston --backend=x11-backend.so --socket="$socket" --width=1000 --height=740 \
        --idle-time=0 --no-config "$@" >"$E2E_TMP/weston-x11.log" 2>&1
    e2e_wait_until 20 "weston on the X server" test -S "$XDG_RUNTIME_DIR/$socket"
    export WAYLAND_DISPLAY=$socket
    E2E_QPA=wayland
    e2e_log "weston on the X server, on $WAYLAND_DISPLAY"
}

# e2e_wayland_type TEXT: types TEXT over the text of the field that has the
# keyboard, again until the field holds it; the program runs with
# WAYLAND_DEBUG=client, whose trace shows what the field tells the input
# method it holds. On Wayland Qt repeats a held key itself: when the program
# is held up for half a second (the open dialog's completer listing a big
# folder), a key's release is read late and its letter typed twice.
e2e_wayland_type() {
    local text=$1 try from now
    for try in 1 2 3; do
        from=$(wc -l <"$E2E_TMP/program.log")
        xdotool key ctrl+a
        xdotool type --delay 30 "$text"
        e2e_wait_until 30 "\"$text\" typed into the field" e2e__field_typed "$from" "${#text}"
        sleep 0.5
        if ! e2e__field_holds_as_much "$from" "${#text}"; then
            # Unseen, a key typed while the popup takes the keyboard may go
            # astray: typed over once more, slowly; the caller's next step
            # shows whether the field held it.
            e2e_log "the field's text is no longer told (Qt 6.8 under a completer's popup): \"$text\" typed slowly"
            xdotool key ctrl+a
            xdotool type --delay 200 "$text"
            return 0
        fi
        now=$(e2e__field_text "$from")
        [ "$now" = "$text" ] && return 0
        e2e_log "the field holds \"$now\", not \"$text\": typed again"
    done
    e2e_fail "the field never held \"$text\""
}
# e2e__field_text FROM: the text the trace last showed a field holding, past
# line FROM of the program's log.
e2e__field_text() {
    tail -n +"$(($1 + 1))" "$E2E_TMP/program.log" | grep -ao 'set_surrounding_text("[^"]*"' |
        tail -n 1 | sed 's/^set_surrounding_text("//; s/"$//'
}
e2e__field_holds_as_much() { local now; now=$(e2e__field_text "$1"); ((${#now} >= $2)); }
# e2e__field_left FROM: past line FROM, the text input left the field after
# the trace last told its text: Qt 6.8 tells no more while the open dialog's
# completer shows its popup.
e2e__field_left() {
    tail -n +"$(($1 + 1))" "$E2E_TMP/program.log" |
        awk '/set_surrounding_text\(/ { left = 0 } /text_input_v[0-9]+[@#][0-9]+\.leave\(/ { left = 1 } END { exit !left }'
}
e2e__field_typed() { e2e__field_holds_as_much "$1" "$2" || e2e__field_left "$1"; }

# --- Sound server -------------------------------------------------------------

# e2e_start_sound: a private PulseAudio, or with E2E_SOUND=pipewire a private
# PipeWire with its session manager and its PulseAudio server, as Debian's
# desktops run it. Sink "speakers" (default) is where the program plays, its
# monitor "speakers.monitor" is what we hear; whatever is played into sink
# "micfeed" comes out of source "microphone" (default).
e2e_start_sound() {
    export PULSE_RUNTIME_PATH="$XDG_RUNTIME_DIR/pulse"
    export PULSE_STATE_PATH="$E2E_TMP/pulse-state"
    export PULSE_COOKIE="$E2E_TMP/pulse-cookie"
    export PULSE_CLIENTCONFIG="$E2E_TMP/pulse-client.conf"
    mkdir -p -m 700 "$PULSE_RUNTIME_PATH" "$PULSE_STATE_PATH"
    local socket="$PULSE_RUNTIME_PATH/native"
    # No client may autospawn a server of its own, which would outlive the test.
    printf 'autospawn = no\n' >"$PULSE_CLIENTCONFIG"
    export PULSE_SERVER="unix:$socket"
    if [ "${E2E_SOUND:-pulseaudio}" = pipewire ]; then
        e2e_start_pipewire
    else
        e2e_start_pulseaudio "$socket"
    fi
    local info
    info=$(pactl info)
    grep -q '^Default Sink: speakers$' <<<"$info" || e2e_fail "default sink is not speakers"
    grep -q '^Default Source: microphone$' <<<"$info" || e2e_fail "default source is not microphone"
    # A null sink with nothing playing into it runs in 2 s blocks, so a
    # microphone fed from it would deliver nothing for up to 2 s after a
    # capture opens. A silent stream held on "micfeed" keeps it in 10 ms
    # blocks, as a real microphone delivers; the first block of the new
    # size marks the change.
    e2e_spawn pacat --playback --device=micfeed --latency-msec=10 --raw /dev/zero
    timeout $((10 * E2E_SLOWDOWN)) sh -c 'parec --device=microphone --latency-msec=10 --raw | head -c 4096 >/dev/null' ||
        e2e_fail "the virtual microphone delivers nothing"
    # The same holds for the speakers: with nobody asking for a short latency
    # a stream that starts waits up to 2 s for the sink's next block, where
    # a sound card takes it in at once. A recorder on their monitor asking
    # for 10 ms keeps them as a sound card.
    e2e_spawn parec --device=speakers.monitor --latency-msec=10 --raw /dev/null
    export SDL_AUDIODRIVER=pulseaudio
    e2e_log "sound server ($E2E_SOUND_SERVER) on $PULSE_SERVER"
}

# The sinks and the source every test has, whichever the server, as commands
# of a PulseAudio start script (and of pactl).
e2e_sound_devices() {
    cat <<EOF
load-module module-null-sink sink_name=speakers sink_properties=device.description=speakers
load-module module-null-sink sink_name=micfeed sink_properties=device.description=micfeed
load-module module-remap-source source_name=microphone master=micfeed.monitor source_properties=device.description=microphone
set-default-sink speakers
set-default-source microphone
EOF
}

# e2e_wait_pulse PID NAME LOG: waits until the server PID answers on PULSE_SERVER.
e2e_wait_pulse() {
    local deadline=$((SECONDS + E2E_SLOWDOWN * 20))
    until pactl info >/dev/null 2>&1; do
        e2e_alive "$1" || { cat "$3" >&2; e2e_fail "$2 did not start"; }
        ((SECONDS < deadline)) || e2e_fail "$2 did not answer on $PULSE_SERVER"
        sleep 0.1
    done
}

# The server's threads get the priorities a desktop's PulseAudio has through
# RealtimeKit (round-robin for its device threads, nice -11 for the rest): a
# server without them falls behind the load the program is measured under.
# Where the test may not raise them, the server runs as it can.
e2e_start_pulseaudio() {
    { echo "load-module module-native-protocol-unix socket=$1 auth-anonymous=1"; e2e_sound_devices; } \
        >"$E2E_TMP/pulse.pa"
    e2e_spawn pulseaudio --daemonize=no --exit-idle-time=-1 -n --system=false \
        --use-pid-file=no --disable-shm=yes --realtime=yes --high-priority=yes \
        --log-target=stderr -F "$E2E_TMP/pulse.pa" 2>"$E2E_TMP/pulse.log"
    E2E_PULSE_PID=$E2E_LAST_PID
    e2e_wait_pulse "$E2E_PULSE_PID" PulseAudio "$E2E_TMP/pulse.log"
    E2E_SOUND_SERVER=PulseAudio
}

# e2e_wireplumber_without_bluetooth FOLDER: WirePlumber's configuration in
# FOLDER leaves Bluetooth out. Its Bluetooth monitor asks systemd-logind for
# the active seat, and where logind does not run (a container, a chroot)
# WirePlumber 0.4 then never manages the graph. The tests have no Bluetooth.
# 0.4 reads the Lua file, 0.5 the other.
e2e_wireplumber_without_bluetooth() {
    mkdir -p "$1/bluetooth.lua.d" "$1/wireplumber.conf.d"
    echo 'bluez_monitor.enabled = false' >"$1/bluetooth.lua.d/80-no-bluetooth.lua"
    echo 'wireplumber.profiles = { main = { hardware.bluetooth = disabled } }' \
        >"$1/wireplumber.conf.d/80-no-bluetooth.conf"
}

# PipeWire, WirePlumber and pipewire-pulse with their sockets in the test's
# runtime folder and their state and configuration in its own folders.
# WirePlumber needs a session bus: a private one, which only these three see.
e2e_pipewire_default_sink() { e2e_output_has '^Default Sink: [^@]' pactl info; }
e2e_start_pipewire() {
    local bus="unix:path=$E2E_TMP/sound-bus" line tool
    for tool in pipewire wireplumber pipewire-pulse dbus-daemon; do
        command -v "$tool" >/dev/null || e2e_skip "$tool is not installed"
    done
    local env=(env PIPEWIRE_RUNTIME_DIR="$XDG_RUNTIME_DIR" XDG_CONFIG_HOME="$E2E_TMP/sound-config"
        XDG_STATE_HOME="$E2E_TMP/sound-state" XDG_DATA_HOME="$E2E_TMP/sound-data"
        DBUS_SESSION_BUS_ADDRESS="$bus")
    mkdir -p "$E2E_TMP/sound-config" "$E2E_TMP/sound-state" "$E2E_TMP/sound-data"
    e2e_wireplumber_without_bluetooth "$E2E_TMP/sound-config/wireplumber"
    e2e_spawn dbus-daemon --session --nofork --nopidfile --address="$bus" 2>"$E2E_TMP/sound-bus.log"
    e2e_wait_until 10 "the sound servers' session bus" test -S "$E2E_TMP/sound-bus"
    e2e_spawn "${env[@]}" pipewire 2>"$E2E_TMP/pipewire.log"
    E2E_PULSE_PID=$E2E_LAST_PID
    e2e_wait_until 10 "PipeWire's socket" test -S "$XDG_RUNTIME_DIR/pipewire-0"
    e2e_spawn "${env[@]}" wireplumber 2>"$E2E_TMP/wireplumber.log"
    e2e_spawn "${env[@]}" pipewire-pulse 2>"$E2E_TMP/pipewire-pulse.log"
    E2E_PULSE_PID+=" $E2E_LAST_PID"
    e2e_wait_pulse "$E2E_LAST_PID" pipewire-pulse "$E2E_TMP/pipewire-pulse.log"
    # Defaults can be set once the session manager has made its own.
    e2e_wait_until 20 "WirePlumber to manage the graph" e2e_pipewire_default_sink
    while read -r line; do
        # shellcheck disable=SC2086
        pactl $line >/dev/null || e2e_fail "pipewire-pulse refused: $line"
    done < <(e2e_sound_devices)
    e2e_wait_until 10 "the default sink to be speakers" e2e_output_has '^Default Sink: speakers$' pactl info
    E2E_SOUND_SERVER=PipeWire
}

# e2e_drop_output: leaves the server with a microphone and no output at all,
# as a machine with a microphone and no speakers has: both sinks go, and
# "microphone" becomes a source of its own, a pipe nothing is written to.
# PulseAudio is then left with no default sink; pipewire-pulse puts in its
# stand-in for none, "auto_null", as a PulseAudio desktop does with no card.
e2e_unload() {
    local index
    # By index: pipewire-pulse unloads no module by name.
    for index in $(pactl list short modules | awk -v name="$1" '$2 == name { print $1 }'); do
        pactl unload-module "$index"
    done
}
e2e_real_sinks() { pactl list short sinks | awk '$2 != "auto_null"' | wc -l; }
e2e_drop_output() {
    e2e_unload module-remap-source
    e2e_unload module-null-sink
    pactl load-module module-pipe-source source_name=microphone file="$E2E_TMP/microphone.fifo" \
        >/dev/null
    pactl set-default-source microphone
    (($(e2e_real_sinks) == 0)) || e2e_fail "the server still has an output"
    e2e_output_has '^Default Sink: (\(null\)|auto_null)$' pactl info ||
        e2e_fail "the server still has a default sink"
    e2e_log "the sound server has no output: $(pactl info | grep '^Default Sink')"
}

# e2e_stop_sound: stops the sound server; the program then finds none.
e2e_stop_sound() {
    local pid
    for pid in $E2E_PULSE_PID; do e2e_stop "$pid"; done
    ! pactl info >/dev/null 2>&1 || e2e_fail "the sound server still answers"
    e2e_log "no sound server"
}

e2e_recording_streams() { pactl list short source-outputs | wc -l; }
e2e_recording_streams_above() { (($(e2e_recording_streams) > $1)); }

# e2e_listen FILE [SOURCE]: records what is played on "speakers" (or SOURCE,
# e.g. "microphone") into the WAV FILE in the background, from the moment it
# returns. The recorder's pid is left in E2E_LISTEN_PID (call it directly, not
# in $(...)).
e2e_listen() {
    local source=${2:-speakers.monitor} before
    before=$(e2e_recording_streams)
    # Small fragments: what the server still holds when the recorder stops is lost.
    e2e_spawn parec --device="$source" --latency-msec=20 --file-format=wav "$1"
    E2E_LISTEN_PID=$E2E_LAST_PID
    e2e_wait_until 10 "the recorder on $source to connect" \
        e2e_recording_streams_above "$before"
}

# e2e_stop_listen: ends the recording; the WAV file is complete afterwards.
e2e_stop_listen() {
    [ -n "$E2E_LISTEN_PID" ] || return 0
    local pid=$E2E_LISTEN_PID deadline=$((SECONDS + E2E_SLOWDOWN * 5))
    E2E_LISTEN_PID=""
    # SIGINT lets parec finish the WAV header.
    kill -INT "$pid" 2>/dev/null || true
    while e2e_alive "$pid" && ((SECONDS < deadline)); do sleep 0.05; done
    e2e_stop "$pid"
}

# e2e_speak TEXT: says TEXT in Russian into the program's microphone; returns
# when it has been played.
e2e_speak() {
    local file="$E2E_TMP/speak-$RANDOM.wav"
    espeak-ng -v ru -w "$file" -- "$1"
    paplay --device=micfeed "$file"
}

# e2e_play FILE [SINK]: plays a sound file into SINK (default "speakers").
e2e_play() { paplay --device="${2:-speakers}" "$1"; }

# e2e_sound_is_heard FILE MIN_SECONDS: FILE holds sound (not silence) lasting
# at least MIN_SECONDS between its first and last audible sample.
e2e_sound_is_heard() {
    local file=$1 min=$2 stats length rms
    # Trims the silence at both ends, then measures what is left.
    stats=$(sox "$file" -n silence 1 0.01 0.5% reverse silence 1 0.01 0.5% reverse stat 2>&1) || {
        e2e_log "sox could not read $file: $stats"
        return 1
    }
    length=$(awk '/^Length \(seconds\):/ {print $3}' <<<"$stats")
    rms=$(awk '/^RMS +amplitude:/ {print $3}' <<<"$stats")
    if awk -v l="${length:-0}" 'BEGIN { exit !(l > 0) }'; then
        e2e_log "$(basename "$file"): $length s of sound, RMS amplitude $rms"
    else
        e2e_log "$(basename "$file"): silence"
        return 1
    fi
    awk -v l="${length:-0}" -v r="${rms:-0}" -v m="$min" 'BEGIN { exit !(l >= m && r > 0.005) }'
}

# --- The program --------------------------------------------------------------

# e2e_start_desktop: what most tests start with, the X server (under E2E_WM's
# window manager, if one is named) and the sound server.
e2e_start_desktop() {
    e2e_start_x
    e2e_start_sound
}

# e2e_demo: the repository's demo dictionary folder; fails where it has none.
e2e_demo() {
    local demo="${ORFELIK_SOURCE_DIR:?ORFELIK_SOURCE_DIR must name the source tree}/assets/demo/Пример"
    [ -f "$demo/Пример.ttt" ] || e2e_fail "no demo dictionary in $demo"
    echo "$demo"
}

# e2e_dictionary HOME NAME SOUND WORD...: a dictionary as the program keeps
# it, HOME/NAME/NAME.ttt, one WORD a line in Windows-1251 with CR LF, every
# word recorded as the demo's recording SOUND ("-": no recordings).
e2e_dictionary() {
    local folder=$1/$2 sound=$3 demo word
    shift 3
    mkdir "$folder"
    printf '%s\r\n' "$@" | iconv -f UTF-8 -t CP1251 >"$folder/${folder##*/}.ttt"
    [ "$sound" != - ] || return 0
    demo=$(e2e_demo)
    for word in "$@"; do cp -- "$demo/$sound" "$folder/$word.wav"; done
}

# e2e_bytes FILE: the file's bytes in hex, to tell whether it changed.
e2e_bytes() { od -An -tx1 "$1" | tr -d ' \n'; }

# e2e_home: a fresh home folder with an empty results log and the recording
# template; prints its path.
e2e_home() {
    local home="$E2E_TMP/home"
    mkdir -p "$home"
    : >"$home/Top.top"
    if [ -f "${ORFELIK_SOURCE_DIR:-}/assets/Nado.wav" ]; then
        cp "$ORFELIK_SOURCE_DIR/assets/Nado.wav" "$home/Nado.wav"
    else
        sox -n -r 22050 -b 16 -c 1 "$home/Nado.wav" trim 0 0.2
    fi
    echo "$home"
}

# e2e_run_program BIN HOME: starts the program in HOME in the background; its
# output goes to program.log. Sets E2E_PROGRAM_PID.
e2e_run_program() {
    local bin home=$2
    bin=$(realpath -- "$1") && [ -x "$bin" ] || e2e_fail "no program at $1"
    ((BASH_SUBSHELL == 0)) || e2e_fail "e2e_run_program must run in the test's shell, not a subshell"
    # Leaks are looked for at exit, past what the libraries keep by design.
    local leaks="suppressions=${ORFELIK_SOURCE_DIR:-$(dirname "${BASH_SOURCE[0]}")/../..}/tests/lsan.supp"
    (cd "$home" && LANG=$E2E_LANG LC_ALL=$E2E_LANG QT_QPA_PLATFORM=$E2E_QPA \
        LSAN_OPTIONS="$leaks:print_suppressions=0" \
        exec setpriv --pdeathsig TERM -- "$bin") >>"$E2E_TMP/program.log" 2>&1 &
    E2E_PROGRAM_PID=$!
    E2E_PIDS+=("$E2E_PROGRAM_PID")
    e2e_log "program started, pid $E2E_PROGRAM_PID"
}

# e2e_program_gone: the program was started and has ended.
e2e_program_gone() { [ -n "$E2E_PROGRAM_PID" ] && ! e2e_alive "$E2E_PROGRAM_PID"; }

# e2e_wait_exit PID TIMEOUT: waits for PID, a process this shell started, to
# end; returns its exit status, also left in E2E_EXIT_STATUS. Call it directly
# (`e2e_wait_exit "$pid" 30 || status=$?`): a subshell cannot reap the process.
e2e_wait_exit() {
    ((BASH_SUBSHELL == 0)) || e2e_fail "e2e_wait_exit must run in the test's shell, not a subshell"
    local pid=$1 deadline=$((SECONDS + E2E_SLOWDOWN * $2))
    while e2e_alive "$pid"; do
        ((SECONDS < deadline)) || e2e_fail "process $pid still runs after ${2}s"
        sleep 0.1
    done
    E2E_EXIT_STATUS=0
    wait "$pid" || E2E_EXIT_STATUS=$?
    return "$E2E_EXIT_STATUS"
}

# --- Windows and input --------------------------------------------------------

# e2e_window_id WID: stops the test at once unless WID is a window id, also
# from within $(...). A wait for a window that timed out leaves an empty id:
# given that, xwininfo waits for a mouse click that never comes, and xdotool
# acts on no window and says nothing.
e2e_window_id() {
    [[ ${1:-} =~ ^(0x[0-9a-fA-F]+|[0-9]+)$ ]] && return 0
    e2e_log "FAIL: \"${1:-}\" is not a window id (did a wait for the window fail?)" 2>&$E2E_STDERR
    ((BASH_SUBSHELL == 0)) || kill -TERM $$
    e2e_fail "no window id"
}
# The tools, as the tests call them, only ever on a window id: xwininfo -id
# WID, xprop -id WID, xdotool window... WID.
xwininfo() {
    [ "${1:-}" != -id ] || e2e_window_id "${2:-}"
    command xwininfo "$@"
}
xprop() {
    [ "${1:-}" != -id ] || e2e_window_id "${2:-}"
    command xprop "$@"
}
xdotool() {
    local arg
    if [[ ${1:-} == window* ]]; then
        for arg in "${@:2}"; do [[ $arg == -* ]] || { e2e_window_id "$arg"; break; }; done
    fi
    command xdotool "$@"
}

e2e_find_window() {
    # xdotool matches a regular expression; the title is taken literally.
    local pattern
    pattern=$(sed 's/[][\.*^$()+?{}|]/\\&/g' <<<"$1")
    xdotool search --onlyvisible --name "^${pattern}\$" 2>/dev/null | head -n 1
}

# e2e_wait_window NAME [TIMEOUT [OLD]]: waits until a visible window titled
# exactly NAME exists, other than the window OLD (a new asking is a new
# window); prints its id.
e2e_wait_window() {
    local name=$1 timeout=${2:-30} old=${3:-} wid=""
    local deadline=$((SECONDS + E2E_SLOWDOWN * timeout))
    until wid=$(e2e_find_window "$name") && [ -n "$wid" ] && [ "$wid" != "$old" ]; do
        ((SECONDS < deadline)) || e2e_fail "no window \"$name\" after ${timeout}s"
        e2e_program_gone && e2e_fail "the program ended while waiting for window \"$name\""
        sleep 0.1
    done
    echo "$wid"
}

# e2e_wait_main [TIMEOUT]: waits for the main window "Орфелик" as it starts
# (and, under a window manager, for its frame); prints its id. Notes the
# collapsed height for e2e_collapsed_height.
e2e_wait_main() {
    local wid left right top bottom client
    wid=$(e2e_wait_window "Орфелик" "${1:-60}")
    if [ -n "$E2E_WM" ]; then
        e2e_wait_until 10 "the main window's frame" e2e_framed "$wid"
    fi
    read -r left right top bottom < <(e2e_frame_extents "$wid")
    read -r _ client < <(e2e_client_size "$wid")
    # The client area starts 34 pixels taller than the menu bar; collapsed, the
    # window is 76 pixels tall outside, or as tall as the frame, the menu bar
    # and the 33-pixel toolbar need.
    local collapsed=$((top + bottom + client - 34 + 33))
    ((collapsed > 76)) || collapsed=76
    echo "$collapsed" >"$E2E_TMP/collapsed-height"
    echo "$wid"
}

# e2e_collapsed_height: the main window's outer height when collapsed.
e2e_collapsed_height() { cat "$E2E_TMP/collapsed-height" 2>/dev/null || echo 76; }

# e2e_framed WID: the window manager has put its frame around WID.
e2e_framed() { [ "$(e2e_frame_extents "$1")" != "0 0 0 0" ]; }

# e2e_wait_gone NAME [TIMEOUT]: waits until no visible window is titled NAME.
e2e_wait_gone() {
    local name=$1 timeout=${2:-30}
    local deadline=$((SECONDS + E2E_SLOWDOWN * timeout))
    while [ -n "$(e2e_find_window "$name")" ]; do
        ((SECONDS < deadline)) || e2e_fail "window \"$name\" still shown after ${timeout}s"
        sleep 0.1
    done
}

# e2e_untitled_box [NOT_WID...]: the visible input box that has no caption of
# its own (the names of a new dictionary and its terms, the learner's name),
# other than the windows given; prints its id. Its title bar shows the
# program's name, as the main window's does, so it is told apart as a dialog.
e2e_untitled_box() {
    local wid
    for wid in $(xdotool search --onlyvisible --name '^Орфелик$' 2>/dev/null); do
        [[ " $* " == *" $wid "* ]] && continue
        e2e_output_has '_NET_WM_WINDOW_TYPE_DIALOG' xprop -id "$wid" _NET_WM_WINDOW_TYPE || continue
        echo "$wid"
        return 0
    done
    return 1
}

# e2e_wait_untitled [NOT_WID]: waits for that input box (other than NOT_WID);
# prints its id.
e2e_wait_untitled() {
    local wid="" deadline=$((SECONDS + E2E_SLOWDOWN * 30))
    until wid=$(e2e_untitled_box "${1:-}"); do
        ((SECONDS < deadline)) || e2e_fail "no input box after 30s"
        e2e_program_gone && e2e_fail "the program ended while waiting for an input box"
        sleep 0.1
    done
    echo "$wid"
}

# e2e_unheard_said_once WHAT MAIN [BOX]: once the dictation's warning that its
# word cannot be heard has been closed, the asking box (another than BOX)
# comes; an empty answer plays the word again and the next asking comes with
# no second warning; "0" then ends the test and MAIN unfolds.
e2e_unheard_said_once() {
    local what=$1 main=$2 box again
    box=$(e2e_wait_window "СЛОВАРЬ" 30 "${3:-}")
    e2e_key "$box" Return
    again=$(e2e_wait_window "СЛОВАРЬ" 30 "$box")
    [ -z "$(e2e_find_window "Warning")" ] || e2e_fail "$what: the warning came twice in one dictation"
    e2e_log "$what: the dictation said once that the word cannot be heard and went on asking"
    e2e_type "$again" 0
    e2e_key "$again" Return
    e2e_wait_height "$main" 300 30
}

# e2e_answer TEXT: waits for the dictation's asking box "СЛОВАРЬ", types TEXT
# into it and confirms it; waits until the box has gone.
e2e_answer() {
    local box
    box=$(e2e_wait_window "СЛОВАРЬ" 30)
    e2e_type "$box" "$1"
    e2e_key "$box" Return
    e2e_wait_gone "СЛОВАРЬ" 10
}

# e2e_no_file_name_titles: fails if a window of the program shows the
# program's file name as its title, as Qt does for a window with none.
e2e_no_file_name_titles() {
    local wid
    for wid in $(xdotool search --onlyvisible --class '^orfelik$' 2>/dev/null); do
        ! e2e_output_has '^_NET_WM_NAME.*= "orfelik"$' xprop -id "$wid" _NET_WM_NAME ||
            e2e_fail "window $wid is titled with the file name \"orfelik\""
    done
}

# e2e_frame_extents WID: the frame the window manager put around the window,
# as "left right top bottom" (_NET_FRAME_EXTENTS; "0 0 0 0" without one).
e2e_frame_extents() {
    local extents
    extents=$(xprop -id "$1" _NET_FRAME_EXTENTS) || return 1
    if [[ $extents =~ =\ *([0-9]+),\ *([0-9]+),\ *([0-9]+),\ *([0-9]+) ]]; then
        echo "${BASH_REMATCH[1]} ${BASH_REMATCH[2]} ${BASH_REMATCH[3]} ${BASH_REMATCH[4]}"
    else
        echo "0 0 0 0"
    fi
}

# e2e_client_size WID: the size of the window's client area, "WIDTH HEIGHT".
e2e_client_size() { xwininfo -id "$1" | awk '/^ *Width:/ {w = $2} /^ *Height:/ {h = $2} END {print w, h}'; }

# e2e_outer_geometry WID: the window's outer geometry, frame included, as the
# window system has it: "X Y WIDTH HEIGHT".
e2e_outer_geometry() {
    local info left right top bottom x y w h
    read -r left right top bottom < <(e2e_frame_extents "$1") || return 1
    info=$(xwininfo -id "$1") || return 1
    x=$(awk '/Absolute upper-left X:/ {print $4}' <<<"$info")
    y=$(awk '/Absolute upper-left Y:/ {print $4}' <<<"$info")
    w=$(awk '/^ *Width:/ {print $2}' <<<"$info")
    h=$(awk '/^ *Height:/ {print $2}' <<<"$info")
    echo "$((x - left)) $((y - top)) $((w + left + right)) $((h + top + bottom))"
}

# e2e_work_area: the screen's area for windows, "X Y WIDTH HEIGHT": the
# manager's work area (fluxbox keeps a toolbar at the bottom), else the whole
# 1024x768 screen.
e2e_work_area() {
    local area
    area=$(xprop -root _NET_WORKAREA 2>/dev/null |
        sed -n 's/.*= *\([0-9]*\), *\([0-9]*\), *\([0-9]*\), *\([0-9]*\).*/\1 \2 \3 \4/p')
    echo "${area:-0 0 1024 768}"
}

# e2e_centred WID: the outer rectangle lies in the middle of the work area (an
# odd difference leaves one pixel more on one side).
e2e_centred() {
    local x y w h ax ay aw ah dx dy
    read -r x y w h < <(e2e_outer_geometry "$1")
    read -r ax ay aw ah < <(e2e_work_area)
    dx=$((x - ax - (ax + aw - w - x))) dy=$((y - ay - (ay + ah - h - y)))
    ((dx >= -1 && dx <= 1 && dy >= -1 && dy <= 1))
}

# e2e_window_height WID / e2e_window_width WID: the window's outer size in
# pixels, the window manager's frame included.
e2e_window_width() { local g; g=$(e2e_outer_geometry "$1") && set -- $g && echo "$3"; }
e2e_window_height() { local g; g=$(e2e_outer_geometry "$1") && set -- $g && echo "$4"; }

# e2e_wait_height WID HEIGHT [TIMEOUT]: waits until the window is HEIGHT tall.
e2e_wait_height() {
    local wid=$1 want=$2 timeout=${3:-20}
    local deadline=$((SECONDS + E2E_SLOWDOWN * timeout)) got
    while got=$(e2e_window_height "$wid") && [ "$got" != "$want" ]; do
        ((SECONDS < deadline)) || e2e_fail "window $wid is ${got}px tall, not ${want}px, after ${timeout}s"
        e2e_program_gone && e2e_fail "the program ended while waiting for window $wid to be ${want}px tall"
        sleep 0.1
    done
}

# e2e_focus WID: gives WID the keyboard focus. Without a window manager
# windowactivate has nobody to ask, so the focus is set directly; with one the
# manager is asked, as a user's click would.
e2e_focus() {
    if [ -n "$E2E_WM" ]; then
        xdotool windowactivate --sync "$1" 2>/dev/null || xdotool windowfocus --sync "$1"
    else
        xdotool windowfocus --sync "$1"
    fi
}

# e2e_key WID KEYS...: presses keys (xdotool names: space, Return, Escape,
# ctrl+o, F2) in window WID.
e2e_key() {
    local wid=$1
    shift
    e2e_focus "$wid"
    xdotool key --clearmodifiers "$@"
}

# e2e_map_chars TEXT: gives every letter of TEXT missing from the keyboard map
# a key of its own, on keycodes that have no symbols or only a multimedia one,
# in one change of the map.
# xdotool would otherwise bind each such letter to one scratch key just before
# pressing it and unbind it after: a program that reads the map late, once it
# has changed again, sees the wrong letter or none (typed "Слово" came out as
# "вво"). Once the letters have keys the map stays the same while typing.
# xkbcomp comes with Xvfb (x11-xkb-utils).
E2E_KEYMAP=""         # the server's keymap as first read, in xkbcomp's text form
E2E_KEYS_ADDED=""     # symbol lines added to it so far
E2E_KEYS_FREE=()      # key names free for letters, not yet used
declare -A E2E_KEYS_MAPPED=()
e2e_map_chars() {
    local text=$1 i c code added=0
    if [ -z "$E2E_KEYMAP" ]; then
        E2E_KEYMAP="$E2E_TMP/keymap.xkb"
        xkbcomp -xkb "$DISPLAY" "$E2E_KEYMAP" 2>/dev/null || e2e_fail "cannot read the keyboard map"
        mapfile -t E2E_KEYS_FREE < <(awk '
            /^xkb_keycodes/ { section = "codes" } /^xkb_symbols/ { section = "symbols" }
            /^};/ { section = "" }
            section == "codes" && match($0, /^ *<[A-Za-z0-9+_-]+> *= *[0-9]+;/) {
                split($0, f, /[<>= ;]+/); if (f[3] + 0 > 8) code[f[2]] = f[3] }
            section == "symbols" && match($0, /key +<[A-Za-z0-9+_-]+>/) {
                name = substr($0, RSTART, RLENGTH); sub(/key +</, "", name); sub(/>/, "", name)
                # A key with one multimedia symbol is nothing the tests press.
                used[name] = $0 ~ /\{ *\[ *XF86[A-Za-z0-9_]* *\] *\};/ ? 1 : 2 }
            END { for (n in code) if (used[n] < 2) print (n in used ? 1 : 0), n }' "$E2E_KEYMAP" |
            LC_ALL=C sort | cut -d" " -f2)
    fi
    for ((i = 0; i < ${#text}; i++)); do
        c=${text:i:1}
        printf -v code '%d' "'$c"
        ((code > 126)) && [ -z "${E2E_KEYS_MAPPED[$c]:-}" ] || continue
        # Out of free keys: xdotool binds the rest on the fly.
        ((${#E2E_KEYS_FREE[@]} > 0)) || break
        E2E_KEYS_ADDED+="$(printf '    key <%s> { [ U%04X ] };' "${E2E_KEYS_FREE[0]}" "$code")"$'\n'
        E2E_KEYS_FREE=("${E2E_KEYS_FREE[@]:1}")
        E2E_KEYS_MAPPED[$c]=1
        added=1
    done
    ((added)) || return 0
    awk -v added="$E2E_KEYS_ADDED" '
        /^xkb_symbols/ { symbols = 1 }
        symbols && /^};/ { printf "%s", added; symbols = 0 }
        { print }' "$E2E_KEYMAP" >"$E2E_TMP/keymap-new.xkb"
    xkbcomp -w 0 "$E2E_TMP/keymap-new.xkb" "$DISPLAY" 2>/dev/null || e2e_fail "cannot change the keyboard map"
}

# e2e_type WID TEXT: types TEXT (Cyrillic included) into window WID. Letters
# missing from the keyboard map are given keys first (e2e_map_chars).
e2e_type() {
    e2e_map_chars "$2"
    e2e_focus "$1"
    xdotool type --clearmodifiers --delay 40 -- "$2"
}

# e2e_open_dictionary MAIN PATH [COMMAND...]: Space on the main window's focused
# open button, PATH typed over whatever the dialog offers, Enter; waits until
# the window has collapsed for the dialog and expanded with the dictionary.
# COMMAND, if given, runs with the dialog's window id added once it shows.
e2e_open_dictionary() {
    local main=$1 path=$2 dialog
    shift 2
    e2e_key "$main" space
    dialog=$(e2e_wait_window "Open" 30)
    e2e_wait_height "$main" "$(e2e_collapsed_height)" 10
    (($# == 0)) || "$@" "$dialog"
    e2e_key "$dialog" ctrl+a
    e2e_type "$dialog" "$path"
    e2e_key "$dialog" Return
    e2e_wait_gone "Open" 30
    e2e_wait_height "$main" 300 30
}

# e2e_load_cpus SECONDS: keeps every core busy, as a heavily loaded machine
# would be, for at most SECONDS or until e2e_unload_cpus.
E2E_LOAD_PIDS=()
e2e_load_cpus() {
    local i
    for ((i = 0; i < $(nproc); i++)); do
        e2e_spawn timeout "$1" sh -c 'while :; do :; done'
        E2E_LOAD_PIDS+=("$E2E_LAST_PID")
    done
}
e2e_unload_cpus() {
    local pid
    for pid in "${E2E_LOAD_PIDS[@]}"; do e2e_stop "$pid"; done
    E2E_LOAD_PIDS=()
}
