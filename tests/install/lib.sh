# Shared by the install tests and the set-up scripts' test: a temp folder
# removed at exit, checks that count failures, and stand-ins for the
# recording template and the demo dictionary for trees that do not have the
# real ones yet.

set -euo pipefail
: "${ORFELIK_SOURCE_DIR:?ORFELIK_SOURCE_DIR must name the source tree}"
# The tools read and write the Cyrillic names in UTF-8, whatever the caller's locale.
export LANG=C.UTF-8 LC_ALL=C.UTF-8
unset LANGUAGE

T=$(mktemp -d)
trap 'chmod -R u+w "$T" 2>/dev/null; rm -rf "$T"' EXIT
cd "$T"
failures=0
checks=0

check() { # description, command...
    local what=$1
    shift
    checks=$((checks + 1))
    if "$@"; then
        echo "ok   $what"
    else
        echo "FAIL $what"
        failures=$((failures + 1))
    fi
}

finish() {
    echo "$((checks - failures)) passed, $failures failed"
    [ "$failures" -eq 0 ]
}

# Every file under a folder with its checksum, by relative path.
tree_sums() {
    (cd "$1" && find . -type f -print0 | LC_ALL=C sort -z | xargs -0r sha256sum)
}

# A tiny valid WAV: 16-bit mono, 8 kHz, $2 samples of silence.
make_wav() { # file, samples
    local bytes=$(($2 * 2))
    mkdir -p "$(dirname "$1")"
    le32() { printf "\\$(printf %03o $(($1 & 255)))\\$(printf %03o $((($1 >> 8) & 255)))\\$(printf %03o $((($1 >> 16) & 255)))\\$(printf %03o $((($1 >> 24) & 255)))"; }
    {
        printf 'RIFF'; le32 $((36 + bytes)); printf 'WAVEfmt '
        le32 16; printf '\001\000\001\000'; le32 8000; le32 16000; printf '\002\000\020\000'
        printf 'data'; le32 "$bytes"
        head -c "$bytes" /dev/zero
    } >"$1"
}

# A demo dictionary as the program keeps one: <name>/<name>.ttt, one word a
# line in Windows-1251 with CR LF, and <name>/<word>.wav for each word.
make_dictionary() { # folder, name, words...
    local folder=$1/$2 word
    shift 2
    mkdir -p "$folder"
    : >"$folder/${folder##*/}.ttt.utf8"
    for word in "$@"; do
        printf '%s\r\n' "$word" >>"$folder/${folder##*/}.ttt.utf8"
        make_wav "$folder/$word.wav" $((100 + ${#word}))
    done
    iconv -f UTF-8 -t CP1251 "$folder/${folder##*/}.ttt.utf8" >"$folder/${folder##*/}.ttt"
    rm "$folder/${folder##*/}.ttt.utf8"
}

# Gives an assets folder the template and the demo dictionary where it has
# none of its own; says so, since then the real ones are not what was checked.
complete_assets() { # assets folder
    if [ ! -f "$1/Nado.wav" ]; then
        echo "note: no assets/Nado.wav yet, using a stand-in"
        make_wav "$1/Nado.wav" 400
    fi
    if ! compgen -G "$1/demo/*/" >/dev/null; then
        echo "note: no assets/demo/ dictionary yet, using a stand-in"
        make_dictionary "$1/demo" Пример корова молоко ёжик
    fi
}
