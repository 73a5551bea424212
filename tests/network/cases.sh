# The cases of a class sharing one folder, sourced by a network test that
# has made the computers (network_sshfs.sh on the host, nfs_cases.sh in the
# virtual machine). Every copy is the whole program on scripted dialogs and
# instant sound (test_concurrency's driver, DRIVER), in its computer's view
# of the share.
#
# Cases: learners-N (N learners finish a test at the same moment: every row
# kept), stopped-5 (a writer stopped for 5 s while it writes the log: no row
# lost), stopped-stale (stopped longer than the stale time, so another
# computer takes its lock over), terms-N (N computers add terms to one
# dictionary: every term kept); empty-N, cleared-N, seeded-N (learners-N on
# computers that showed the results first, so each has read the log: empty,
# just emptied by "Очистить", or with three rows), wrongs-empty-N (N learners
# of one dictionary, one wrong try each, from an empty record each computer
# had shown), terms-empty-N (terms-N from an empty dictionary each computer
# had open). Each case prints one line
# "case: expected N, kept M" and counts a loss in `failures`.
#
# The sourcing script sets:
#   DRIVER        the test_concurrency program
#   CASES_SERVER  the share's folder as the server holds it (written there directly)
#   CASES_LOGS    a folder of this computer for logs and start files, seen by
#                 every computer at the same path
#   STALE         the lock's stale time the copies use, in seconds
# and defines:
#   computer_root N          the share's folder as computer N sees it
#   on_computer N COMMAND... runs COMMAND as computer N in the case's folder;
#                            called with &, it becomes COMMAND, so $! is its pid

failures=0

sound() { sox -q -n -r 22050 -b 16 -c 1 "$1" synth 0.05 sine 440; }

# start: the file every copy of the case waits for before its command. It
# lies outside the share: a network file system may show a file made on
# another computer only many seconds later.
start() { echo "$CASES_LOGS/start-$case_name"; }

# A fresh folder for the case $case_name on the share (a new name: network
# file systems keep what they saw of a folder for many seconds): an empty
# results log, the template, and a dictionary "d<i>" of three words for each
# of N learners.
fresh_share() {
    share="$CASES_SERVER/$case_name"
    mkdir -p "$share"
    rm -f "$(start)"
    : >"$share/Top.top"
    sound "$share/Nado.wav"
    for i in $(seq "$1"); do
        mkdir -p "$share/d$i"
        printf 'д%sслово0\r\nд%sслово1\r\nд%sслово2\r\n' "$i" "$i" "$i" | iconv -f UTF-8 -t CP1251 >"$share/d$i/d$i.ttt"
        for w in 0 1 2; do sound "$share/d$i/д${i}слово$w.wav"; done
    done
}

rows() { tr -cd '\n' <"$share/Top.top" | wc -c; }

# await FILE: waits up to two minutes for the file to appear
await() {
    for _ in $(seq 2400); do
        [ -e "$1" ] && return 0
        sleep 0.05
    done
    echo "timed out waiting for $1"
    failures=$((failures + 1))
    return 1
}

report() { # case expected kept
    echo "$1: expected $2, kept $3"
    [ "$2" = "$3" ] || failures=$((failures + 1))
}

# copy N LOG ARGS...: the driver as computer N, in the background; $! is its
# pid. With FIRST set, the copy shows that first, before it says it is ready
# (the driver's CLASS_FIRST: "results", "clear", or a dictionary's path).
copy() {
    local n=$1 log=$2
    shift 2
    CLASS_FIRST=${FIRST:-} CLASS_START=$(start) on_computer "$n" "$DRIVER" "$@" 2>"$CASES_LOGS/$case_name-$log.log" &
}

# together PREFIX N: once copies 1..N have each said they are ready (by
# .ready-PREFIX<i> in the share), lets them all go at once and waits for the
# pids the caller started them with.
together() {
    local i pid
    for i in $(seq "$2"); do
        await "$share/.ready-$1$i" || return
    done
    : >"$(start)"
    # A copy that failed is told by what it kept, which the caller reports.
    for pid in "${pids[@]}"; do wait "$pid" || true; done
}

learners() {
    local n=$1
    fresh_share "$n"
    local pids=()
    for i in $(seq "$n"); do
        copy "$i" "learner$i" --dictations "d$i" 1
        pids+=($!)
    done
    together d "$n" || return
    report "learners-$n" "$n" "$(rows)"
}

# seed_log N: N rows of earlier tests in the share's log.
seed_log() {
    yes "$(printf '01.02.2024 старый          5         1         a.ttt     \r')" | head -n "$1" |
        iconv -f UTF-8 -t CP1251 >"$share/Top.top"
}

# N learners finish at once on computers that showed the results window
# first, and so have read the log as it was: empty (the folder as the README
# sets it up), emptied by "Очистить" on computer 1 just before, or holding
# three rows.
looked() {
    local how=$1 n=$2 kept=0
    fresh_share "$n"
    local pids=()
    if [ "$how" = cleared ]; then
        seed_log 3
        FIRST=clear copy 1 learner1 --dictations d1 1
        pids+=($!)
        await "$share/.ready-d1" || return
    fi
    if [ "$how" = seeded ]; then
        seed_log 3
        kept=3
    fi
    for i in $(seq "$n"); do
        [ "$how" = cleared ] && [ "$i" = 1 ] && continue
        FIRST=results copy "$i" "learner$i" --dictations "d$i" 1
        pids+=($!)
    done
    together d "$n" || return
    report "$how-$n" $((kept + n)) "$(rows)"
}

# shared_dictionary: the dictionary Общий of two words, with their sounds.
shared_dictionary() {
    mkdir -p "$share/Общий"
    printf 'кошка\r\nсобака\r\n' | iconv -f UTF-8 -t CP1251 >"$share/Общий/Общий.ttt"
    sound "$share/Общий/кошка.wav"
    sound "$share/Общий/собака.wav"
}

# N learners finish a test of one dictionary at once, each with one wrong
# try, on computers that showed its hard words first, from an empty record.
wrongs() {
    local n=$1
    fresh_share 0
    shared_dictionary
    : >"$share/Общий/Общий.err"
    local pids=()
    for i in $(seq "$n"); do
        local file
        file="$(computer_root "$i")/$case_name/Общий/Общий.ttt"
        FIRST=$file copy "$i" "wrongs$i" --wrong-dictations "у$i" 1 "$file"
        pids+=($!)
    done
    together у "$n" || return
    report "wrongs-empty-$n" "$n" "$(tr -cd '\n' <"$share/Общий/Общий.err" | wc -c)"
}

# A writer stopped for $2 s while it writes a long log; a learner on another
# computer finishes meanwhile.
stopped() {
    local name=$1 seconds=$2
    fresh_share 2
    local old=200000
    seed_log "$old"
    copy 1 writer --dictations d1 1
    local writer=$!
    await "$share/.ready-d1" || return
    : >"$(start)"
    # stopped once its new log is being written: a new file of its own
    # stands beside the log
    local seen=no
    for _ in $(seq 20000); do
        if ls -A "$share" | grep -qvxE 'Top\.top|Top\.top\.lock|Nado\.wav|d[0-9]+|\.ready-d[0-9]+'; then
            seen=yes
            break
        fi
        sleep 0.001
    done
    echo "$name: stopped while writing: $seen"
    kill -STOP "$writer"
    # (a writer in the middle of a request to the file system stops once it returns)
    local stopped_state=no
    for _ in $(seq 100); do
        [ "$(ps -o state= -p "$writer" | tr -d ' ')" = T ] && stopped_state=yes && break
        sleep 0.02
    done
    [ "$stopped_state" = yes ] || echo "$name: the writer did not stop"
    echo "$name: it held the lock when stopped: $([ -e "$share/Top.top.lock" ] && echo yes || echo no)"
    rm -f "$(start)"
    copy 2 other --dictations d2 1
    local other=$!
    await "$share/.ready-d2" || return
    : >"$(start)"
    sleep "$seconds"
    # Past the stale time the other computer has taken the lock over and
    # written its row; before it, it still waits.
    local overtaken=yes
    kill -0 "$other" 2>/dev/null && overtaken=no
    echo "$name: the other computer wrote while the writer was stopped: $overtaken"
    kill -CONT "$writer"
    wait "$writer"
    wait "$other"
    report "$name" $((old + 2)) "$(rows)"
}

# N computers add terms to one dictionary; with "empty", to an empty one
# that each computer had open first.
terms() {
    local n=$1 from=${2:-} count=10 first=2
    fresh_share 0
    shared_dictionary
    [ "$from" = empty ] && : >"$share/Общий/Общий.ttt" && first=0
    local pids=()
    for i in $(seq "$n"); do
        local file
        file="$(computer_root "$i")/$case_name/Общий/Общий.ttt"
        if [ "$from" = empty ]; then
            FIRST=$file copy "$i" "terms$i" --adds "т$i" "$count" "$file" adds
        else
            copy "$i" "terms$i" --adds "т$i" "$count" "$file" adds
        fi
        pids+=($!)
    done
    together т "$n" || return
    report "$case_name" $((first + n * count)) "$(tr -cd '\n' <"$share/Общий/Общий.ttt" | wc -c)"
}

# run_cases CASE...: each case in turn.
run_cases() {
    local c
    for c in "$@"; do
        case_name=$c
        case $c in
        learners-*) learners "${c#learners-}" ;;
        stopped-5) stopped stopped-5 5 ;;
        stopped-stale) stopped stopped-stale $((STALE + 3)) ;;
        empty-* | cleared-* | seeded-*) looked "${c%%-*}" "${c#*-}" ;;
        wrongs-empty-*) wrongs "${c#wrongs-empty-}" ;;
        terms-empty-*) terms "${c#terms-empty-}" empty ;;
        terms-*) terms "${c#terms-}" ;;
        *) echo "unknown case $c"; return 2 ;;
        esac
    done
}
