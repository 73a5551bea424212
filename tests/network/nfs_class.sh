# Runs in the test machine (tests/network/nfs-vm.sh): a class of COMPUTERS
# sharing one folder over NFS, once per way of mounting it (NFS 3 with its
# locks, NFS 3 without, NFS 4.2). On each, every computer's learner finishes a
# dictation at the same moment (while the server holds the log's lock for a
# few seconds, so that each waits and says so first), then every computer's
# teacher adds a term to one dictionary at the same moment
# (tests/network/computer.sh). Writes one
# line per way to OUT/figures:
#   WAY rows EXPECTED KEPT terms EXPECTED KEPT recordings EXPECTED KEPT errors SHOWN waits SHOWN
# (waits: how often a computer said the file was busy and waited)
# and exits 1 when a computer could not be driven (what the figures then say
# is not to be trusted), 77 when the machine cannot serve NFS.
#
# Then the class cases WAY:CASE (tests/network/nfs_cases.sh, figures in
# OUT/cases) with DRIVER, the program on scripted dialogs.
#
# bash nfs_class.sh PROGRAM OUT COMPUTERS DRIVER [WAY:CASE...]
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/classroom.sh"
program=$1
out=$2
computers=$3
driver=$4
shift 4
way_cases=("$@")
demo="$here/../../assets/demo/Пример"

ways=("nfs3 vers=3" "nfs3-nolock vers=3,nolock" "nfs4.2 vers=4.2")
# CLASS_SERVER (e.g. smb_room.sh) names a file of this folder that serves the
# class another way: it replaces class_server, class_folder, class_mount and
# the ways.
[ -n "${CLASS_SERVER:-}" ] && source "$here/$CLASS_SERVER"
# NFS_WAYS (e.g. "nfs4.2") runs only the ways it names.
if [ -n "${NFS_WAYS:-}" ]; then
    chosen=()
    for way in "${ways[@]}"; do [[ " $NFS_WAYS " == *" ${way%% *} "* ]] && chosen+=("$way"); done
    ways=("${chosen[@]}")
fi

class_server || exit 77
for ((n = 1; n <= computers; n++)); do class_computer "$n" || exit 1; done
trap class_stop EXIT

cp1251() { iconv -f UTF-8 -t CP1251; }

# prepare FOLDER: the program's folder as a school keeps it: an empty results
# log, the recording template, the dictation's dictionary "Слово" and the
# dictionary "Звери" the teachers add to, one term each.
prepare() {
    local folder=$1
    : >"$folder/Top.top"
    cp "$here/../../assets/Nado.wav" "$folder/Nado.wav"
    mkdir "$folder/Слово" "$folder/Звери"
    printf 'кошка\r\n' | cp1251 >"$folder/Слово/Слово.ttt"
    cp "$demo/собака.wav" "$folder/Слово/кошка.wav"
    printf 'кошка\r\n' | cp1251 >"$folder/Звери/Звери.ttt"
    cp "$demo/собака.wav" "$folder/Звери/кошка.wav"
}

# wait_for STEP PIDS...: until every computer is ready for STEP; 1 when one
# of the drivers ended first.
wait_for() {
    local step=$1 n pid
    shift
    while :; do
        local ready=0
        for ((n = 1; n <= computers; n++)); do
            [ -e "$sync/ready-$step-$n" ] && ready=$((ready + 1))
        done
        ((ready == computers)) && return 0
        for pid in "$@"; do
            kill -0 "$pid" 2>/dev/null || { class_log "a computer ended before $step"; return 1; }
        done
        sleep 0.1
    done
}

declare -A folders=() options_of=()
failed=0
sync=/var/tmp/class-sync
mkdir -p "$sync"
names=()
for way in "${ways[@]}"; do
    read -r name options <<<"$way"
    names+=("$name")
    class_folder "$name"
    folders[$name]=$CLASS_FOLDER
    options_of[$name]=$options
    prepare "${folders[$name]}"
    for ((n = 1; n <= computers; n++)); do
        class_mount "$n" "${folders[$name]}" "$options" "$name" || exit 1
    done
done
pids=()
for ((n = 1; n <= computers; n++)); do
    mkdir -p "/var/tmp/computer-$n"
    class_on "$n" env TMPDIR="/var/tmp/computer-$n" E2E_SLOWDOWN=6 \
        bash "$here/computer.sh" "$program" "$n" "$sync" "${names[@]}" >"$out/computer-$n.log" 2>&1 &
    pids+=($!)
done
# NFS 3 locks are refused while the server's grace after its start lasts.
while ((SECONDS - CLASS_STARTED < 15)); do sleep 0.5; done
# busy_log FOLDER SECONDS: the server itself holds the results log's lock
# (as another computer's copy would) until SECONDS after it starts to take
# it, so that every learner's save first waits and says so.
busy_log() {
    local folder=$1 seconds=$2 said deadline=$((SECONDS + 60))
    said="$sync/held-${folder##*/}"
    (cd /var/tmp && sleep "$seconds" | QT_QPA_PLATFORM=offscreen LOCK_HOST=server LOCK_REAL_TIMES=1 \
        "$driver" --hold-lock "$folder/Top.top" >"$said") &
    until grep -qx locked "$said" 2>/dev/null; do
        ((SECONDS < deadline)) || { class_log "the server could not hold the log's lock"; return; }
        sleep 0.1
    done
}

for name in "${names[@]}"; do
    for step in dictation term; do
        wait_for "$name-$step" "${pids[@]}" || break 2
        class_log "$name: every computer is ready; $step"
        [ "$step" = dictation ] && busy_log "${folders[$name]}" 10
        : >"$sync/go-$name-$step"
    done
done
for ((n = 1; n <= computers; n++)); do
    wait "${pids[n - 1]}" || { failed=1; class_log "computer $n failed (see computer-$n.log)"; }
done
((failed)) && cp -r /var/tmp/computer-* "$out/" 2>/dev/null

: >"$out/figures"
for name in "${names[@]}"; do
    folder=${folders[$name]}
    # What the server holds, read on the server itself.
    rows_kept=0 terms_kept=0 recordings_kept=0 errors=0 waits=0
    log=$(iconv -f CP1251 -t UTF-8 "$folder/Top.top")
    terms=$(iconv -f CP1251 -t UTF-8 "$folder/Звери/Звери.ttt" | tr -d '\r')
    for ((n = 1; n <= computers; n++)); do
        grep -q "ученик $n " <<<"$log" && rows_kept=$((rows_kept + 1))
        grep -qx "зверь$n" <<<"$terms" && terms_kept=$((terms_kept + 1))
        [ -s "$folder/Звери/зверь$n.wav" ] && recordings_kept=$((recordings_kept + 1))
        for step in dictation term; do
            shown=$(cat "$sync/shown-$name-$step-$n" 2>/dev/null || echo nothing)
            [[ $shown == *error* ]] && errors=$((errors + 1))
            [[ $shown == *waited* ]] && waits=$((waits + 1))
        done
    done
    line="$name rows $computers $rows_kept terms $computers $terms_kept"
    line+=" recordings $computers $recordings_kept errors $errors waits $waits"
    echo "$line" >>"$out/figures"
    for step in dictation term; do
        cat "$sync"/pressed-"$name-$step"-* 2>/dev/null | sort -n |
            awk -v what="$name $step" 'NR == 1 { first = $1 } { last = $1 }
                END { if (NR) printf "%s: the keys went within %d ms\n", what, (last - first) * 1000 }'
    done >>"$out/spread"
    class_log "$line (Top.top has $(wc -l <"$folder/Top.top") lines)"
    {
        echo "--- $name: Top.top"
        echo "$log"
        echo "--- $name: Звери.ttt"
        echo "$terms"
        echo "--- $name: shown"
        grep -H . "$sync"/shown-"$name"-{dictation,term}-* 2>/dev/null
    } >>"$out/files.txt"
done
cp "$sync"/*.png "$sync"/program-*.log "$out/" 2>/dev/null
((failed)) && exit 1

# The cases of the ways run here.
source "$here/nfs_cases.sh"
chosen=()
for way_case in "${way_cases[@]}"; do
    [[ " ${names[*]} " == *" ${way_case%%:*} "* ]] && chosen+=("$way_case")
done
: >"$out/cases"
nfs_cases "$driver" "$out" "$computers" "${chosen[@]}" || exit 1
