# Sourced by nfs_class.sh in the test machine once the whole program's steps
# are done: the class cases of tests/network/cases.sh (learners finishing at
# once, a writer stopped mid-save) on each way of mounting the class folder,
# with the program on scripted dialogs (test_concurrency's driver), so that
# 20 computers fit in minutes of plain emulation. Computers beyond the
# class's own are made here and mount every way too.
#
# nfs_cases DRIVER OUT COMPUTERS WAY:CASE...: writes one line per case to OUT/cases,
#   WAY CASE expected N kept M
# and the cases' own words to OUT/cases.log.

# The lock's own times: a stop of 5 s is well within the 20 s stale time.
export LOCK_REAL_TIMES=1 QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy
STALE=20
CASES_LOGS=/var/tmp/cases
mkdir -p "$CASES_LOGS"

computer_root() { echo "/mnt/$cases_way"; }

on_computer() {
    local n=$1
    shift
    exec nsenter -t "${CLASS_HOLDERS[$n]}" -n -u -m -- \
        bash -c 'cd "$1" && shift && exec "$@"' _ "/mnt/$cases_way/$case_name" "$@"
}

source "$here/cases.sh"

nfs_cases() {
    DRIVER=$1
    local out=$2 have=$3 n way_case result
    shift 3
    # How many computers each way's cases need; each is made once and mounts
    # only the ways that need it.
    local -A needed=()
    local most=0 count
    for way_case in "$@"; do
        case ${way_case#*:} in
        learners-* | terms-*) count=${way_case##*-} ;;
        *) count=2 ;; # the stopped writer and the other computer
        esac
        ((count > ${needed[${way_case%%:*}]:-0})) && needed[${way_case%%:*}]=$count
        ((count > most)) && most=$count
    done
    for ((n = have + 1; n <= most; n++)); do
        class_computer "$n" || return 1
        for name in "${!needed[@]}"; do
            ((n <= needed[$name])) || continue
            class_mount "$n" "${folders[$name]}" "${options_of[$name]}" "$name" || return 1
        done
    done
    for way_case in "$@"; do
        cases_way=${way_case%%:*}
        CASES_SERVER=${folders[$cases_way]}
        class_log "$cases_way: ${way_case#*:}"
        result=$(run_cases "${way_case#*:}" 2>&1 | sed "s/^/$cases_way /" | tee -a "$out/cases.log" |
            tail -n 1)
        result=${result#"$cases_way "}
        echo "$cases_way ${way_case#*:} ${result#*: }" | tr -d ',' >>"$out/cases"
    done
}
